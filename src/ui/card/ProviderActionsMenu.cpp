/*
 * A fixed-size tool button that opens its popup on press. Each aboutToShow calls rebuildItems,
 * which clears the previous actions and asks items_ for a new list. Every action carries the
 * destructive property that ProviderActionsPopup reads when it draws. paintEvent replaces the tool
 * button's own drawing with a circle and an ellipsis glyph.
 */
#include "ui/card/ProviderActionsMenu.h"

#include "ui/card/ProviderActionsPopup.h"
#include "ui/controls/SymbolView.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/ThemeScope.h"

#include <QAction>
#include <QPainter>

#include <utility>

namespace tallyglass {

ProviderActionsMenu::ProviderActionsMenu(Items items, QWidget* parent)
    : KeyboardFocusRing<QToolButton>(parent), items_(std::move(items)), popup_(new ProviderActionsPopup(this)) {
    setFixedSize(side, side);
    setPopupMode(QToolButton::InstantPopup);
    setMenu(popup_);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("More"));
    connect(popup_, &QMenu::aboutToShow, this, &ProviderActionsMenu::rebuildItems);
}

void ProviderActionsMenu::rebuildItems() {
    popup_->clear();
    // With no items source, the menu opens empty.
    if (!items_) return;
    for (Item& item : items_()) {
        QAction* action = popup_->addAction(item.text);
        action->setProperty(ProviderActionsPopup::destructiveProperty, item.destructive);
        // The callable is moved out of the temporary vector into the connection. The action owns
        // it until the next clear().
        connect(action, &QAction::triggered, this, [run = std::move(item.action)] {
            if (run) run();
        });
    }
}

void ProviderActionsMenu::paintEvent(QPaintEvent*) {
    // Drawn by hand: no bevel, no menu arrow, just the circle and the glyph.
    const ThemeTokens& t = ThemeScope::tokensFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The circle brightens from 6% to 12% white while the button is held down.
    painter.setBrush(withOpacity(Qt::white, isDown() ? 0.12 : 0.06));
    painter.drawEllipse(QRectF(rect()));
    painter.setPen(withOpacity(t.ink, 0.48));
    SymbolView::paintGlyph(painter, symbolGlyph("ellipsis"), 12, QRectF(rect()).center());
    // A radius of side/2, which is 12, makes the focus ring follow the circle.
    if (showsFocus()) paintFocusRing(painter, QRectF(rect()), side / 2.0, t.accentText);
}

}  // namespace tallyglass
