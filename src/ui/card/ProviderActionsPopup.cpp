#include "ui/card/ProviderActionsPopup.h"

#include "ui/card/ProviderActionsStyle.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Semantic.h"
#include "ui/theme/ThemeScope.h"

#include <QAction>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace tallyglass {
namespace {

// `top` laid over the opaque `bottom`: the menu is a window of its own, with nothing of
// the panel behind it to show through.
QColor over(const QColor& top, const QColor& bottom) {
    const qreal a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

}  // namespace

ProviderActionsPopup::ProviderActionsPopup(QWidget* parent)
    : QMenu(parent), style_(std::make_unique<ProviderActionsStyle>()) {
    setStyle(style_.get());
    // The rounded corners show what lies behind where a compositor runs.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setFont(Fonts::inter(12, QFont::Medium));
    connect(this, &QMenu::aboutToShow, this, &ProviderActionsPopup::followTheme);
}

ProviderActionsPopup::~ProviderActionsPopup() {
    // The style goes with this object; the widget must not be left pointing at it.
    setStyle(nullptr);
}

void ProviderActionsPopup::followTheme() {
    const ThemeTokens& t = ThemeScope::tokensFor(parentWidget() != nullptr ? parentWidget() : this);
    const QColor window = over(withOpacity(Qt::white, 0.07), t.bg);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Mid, over(withOpacity(Qt::white, 0.14), window));
    palette.setColor(QPalette::Text, over(withOpacity(t.ink, 0.92), window));
    palette.setColor(QPalette::Disabled, QPalette::Text, over(withOpacity(t.ink, 0.34), window));
    palette.setColor(QPalette::Highlight, over(withOpacity(t.accent, 0.3), window));
    palette.setColor(QPalette::HighlightedText, t.accentText);
    setPalette(palette);
}

void ProviderActionsPopup::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    QMenu::initStyleOption(option, action);
    if (action == nullptr || !action->property(destructiveProperty).toBool()) return;
    const QColor critical = Semantic::critical();
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
        option->palette.setColor(role, critical);
    }
    option->palette.setColor(QPalette::Highlight, critical);
    option->palette.setColor(QPalette::HighlightedText, Qt::white);
}

void ProviderActionsPopup::showEvent(QShowEvent* event) {
    // Sent before the window is mapped, so the move takes effect at once. The toolkit puts
    // the list's left edge under the button, which at the end of the card's row runs past
    // the panel's right edge.
    const QWidget* button = parentWidget();
    if (button != nullptr) {
        const QRect panel = button->window()->geometry();
        const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
        int x = anchor.right() + 1 - width();
        int y = anchor.bottom() + 1 + gap;
        if (y + height() > panel.bottom() + 1 - gap) y = anchor.top() - gap - height();
        x = std::max(std::min(x, panel.right() + 1 - gap - width()), panel.left() + gap);
        y = std::max(std::min(y, panel.bottom() + 1 - gap - height()), panel.top() + gap);
        move(x, y);
    }
    QMenu::showEvent(event);
}

}  // namespace tallyglass
