/*
 * A proxy style over Fusion that draws only the actions menu. It paints the panel as one rounded
 * rectangle filled with the palette's Window colour and rimmed with Mid. It suppresses the frame
 * and the empty area, and draws items and separators itself. It sets the metrics for a 0-width
 * panel border, a 5px margin, 28px items and 12px text padding. Every colour comes from the
 * option's palette, which ProviderActionsPopup fills from the theme, and any destructive overrides
 * arrive through that palette too.
 */
#include "ui/card/ProviderActionsStyle.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace tallyglass {

// Fusion underneath: it draws from the palette alone on every desktop, where a desktop's
// own style (a GTK bridge) may ignore the colours this menu is given.
ProviderActionsStyle::ProviderActionsStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void ProviderActionsStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                         const QWidget* widget) const {
    if (element == PE_PanelMenu) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the 1px Mid rim crisp and inside the option rectangle.
        const QRectF panel = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        painter->setPen(QPen(option->palette.color(QPalette::Mid), 1));
        painter->setBrush(option->palette.color(QPalette::Window));
        painter->drawRoundedRect(panel, cornerRadius, cornerRadius);
        painter->restore();
        return;
    }
    // PE_FrameMenu draws nothing, since the rounded panel already carries the only border.
    if (element == PE_FrameMenu) return;  // the panel above has its border
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ProviderActionsStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                       const QWidget* widget) const {
    // Leaving the empty area unpainted keeps the translucent window's rounded corners clear.
    if (element == CE_MenuEmptyArea) return;
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // Everything other than a menu item goes to Fusion.
    if (element != CE_MenuItem || item == nullptr) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(item->rect);
    // A separator is a Mid line inset 12px at each end, in the 9px-high row that sizeFromContents
    // gives it.
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        painter->setPen(QPen(item->palette.color(QPalette::Mid), 1));
        const qreal y = r.center().y();
        painter->drawLine(QPointF(r.left() + itemPadding, y), QPointF(r.right() - itemPadding, y));
        painter->restore();
        return;
    }
    const bool enabled = item->state & State_Enabled;
    // A disabled item is never highlighted, even while the mouse is over it.
    const bool selected = enabled && (item->state & State_Selected);
    if (selected) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(item->palette.color(QPalette::Highlight));
        // Radius 10−5+1 = 6 keeps the highlight concentric with the panel's corner across the 5px
        // margin. The 1px top and bottom inset leaves a gap between neighbouring items.
        painter->drawRoundedRect(r.adjusted(0, 1, 0, -1), cornerRadius - margin + 1, cornerRadius - margin + 1);
    }
    const QPalette::ColorRole role = selected ? QPalette::HighlightedText : QPalette::Text;
    // Disabled items take the palette's Disabled text colour.
    painter->setPen(item->palette.color(enabled ? QPalette::Active : QPalette::Disabled, role));
    painter->setFont(item->font);
    // Only the text before a tab is drawn, so any shortcut part of the label never shows.
    painter->drawText(r.adjusted(itemPadding, 0, -itemPadding, 0),
                      Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                      item->text.section(QLatin1Char('\t'), 0, 0));
    painter->restore();
}

int ProviderActionsStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
        // The border width is 0 because the rounded panel draws its own rim.
        case PM_MenuPanelWidth: return 0;
        case PM_MenuHMargin:
        case PM_MenuVMargin: return margin;
        default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QSize ProviderActionsStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                             const QWidget* widget) const {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type != CT_MenuItem || item == nullptr) return QProxyStyle::sizeFromContents(type, option, size, widget);
    if (item->menuItemType == QStyleOptionMenuItem::Separator) return {size.width(), 9};
    const QFontMetrics metrics(item->font);
    // Width is the drawn text's advance plus 24 of padding, and height is always 28.
    return {metrics.horizontalAdvance(item->text.section(QLatin1Char('\t'), 0, 0)) + 2 * itemPadding, itemHeight};
}

int ProviderActionsStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                    QStyleHintReturn* returnData) const {
    // No separate frame or shadow of the style's own around the rounded panel.
    if (hint == SH_Menu_Mask) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

}  // namespace tallyglass
