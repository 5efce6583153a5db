#include "ui/card/UsageAccountFooterLabel.h"

#include "ui/theme/Fonts.h"
#include "ui/theme/ThemeScope.h"

namespace tallyglass {

UsageAccountFooterLabel::UsageAccountFooterLabel(const QString& account, QWidget* parent) : QLabel(parent) {
    // The account name comes from the service: never let QLabel read it as markup.
    setTextFormat(Qt::PlainText);
    setText(account);
    setFont(Fonts::inter(10));
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setCursor(Qt::IBeamCursor);
    followTheme();
}

void UsageAccountFooterLabel::paintEvent(QPaintEvent* event) {
    // The scope repaints every descendant on each step of a theme switch, so taking the
    // colour at paint time follows the animation without knowing which scope is above.
    followTheme();
    QLabel::paintEvent(event);
}

void UsageAccountFooterLabel::followTheme() {
    const QColor colour = withOpacity(ThemeScope::tokensFor(this).ink, 0.34);
    if (palette().color(QPalette::WindowText) == colour) return;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    setPalette(p);  // only when the colour changed, so this never loops
}

}  // namespace tallyglass
