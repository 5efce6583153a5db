/*
 * Stacks one section card per UsageSection, 10 apart with no outer margins; with an empty list the
 * view hides itself.
 */
#include "ui/card/UsageDetailsView.h"

#include "model/UsageSection.h"

#include "ui/card/UsageDetailsViewSection.h"

#include <QVBoxLayout>

namespace tallyglass {

UsageDetailsView::UsageDetailsView(const std::vector<UsageSection>& sections, QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(cardSpacing);
    for (const UsageSection& section : sections) {
        stack->addWidget(new UsageDetailsViewSection(section, this));
    }
    if (sections.empty()) setVisible(false);
}

}  // namespace tallyglass
