/*
 * Restyles single menu items: after the stock options are filled in, an action marked destructive
 * takes the critical colour for its text and highlight.
 */
#include "ui/ProviderActionsPopup.h"

#include "ui/Semantic.h"

#include <QAction>
#include <QStyleOptionMenuItem>

namespace tallyglass {

ProviderActionsPopup::ProviderActionsPopup(QWidget* parent) : QMenu(parent) {}

void ProviderActionsPopup::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    QMenu::initStyleOption(option, action);
    // Null actions and actions without the property keep the stock style.
    if (action == nullptr || !action->property(destructiveProperty).toBool()) return;
    const QColor critical = Semantic::critical();
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
        option->palette.setColor(role, critical);
    }
    option->palette.setColor(QPalette::Highlight, critical);
    // White text over the critical highlight keeps a hovered destructive item legible.
    option->palette.setColor(QPalette::HighlightedText, Qt::white);
}

}  // namespace tallyglass
