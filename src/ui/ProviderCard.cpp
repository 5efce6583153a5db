/*
 * Stores the model and the card's service; the card reports a fixed height of 200 at any width.
 */
#include "ui/ProviderCard.h"

#include "app/AppModel.h"

namespace tallyglass {

ProviderCard::ProviderCard(AppModel& model, ProviderID providerID, QWidget* parent)
    : QWidget(parent), model_(model), providerID_(providerID) {}

ProviderCard::~ProviderCard() = default;

int ProviderCard::heightForWidth(int) const { return 200; }

QSize ProviderCard::sizeHint() const { return {364, 200}; }

}  // namespace tallyglass
