#pragma once

// Qt first: moc runs in C++17 mode and needs Qt's headers to have pulled in <compare>.
#include <QWidget>

#include "model/ProviderID.h"

namespace tallyglass {

class AppModel;

// Everything the panel shows about one service, below the provider rail: the identity
// row, an error banner when the last refresh failed, and one body — loading rows, the
// GitHub token entry, the invitation to connect, or the snapshot. Follows the model's
// status of its service and the theme of the ThemeScope above it.
//
// The panel builds a new card whenever the selected service changes, so local state (a
// half-typed token) never carries over to another service.
class ProviderCard : public QWidget {
    Q_OBJECT

public:
    ProviderCard(AppModel& model, ProviderID providerID, QWidget* parent = nullptr);
    ~ProviderCard() override;

    ProviderID providerID() const { return providerID_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

private:
    AppModel& model_;
    ProviderID providerID_;
};

}  // namespace tallyglass
