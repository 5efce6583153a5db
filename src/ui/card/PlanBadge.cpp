/*
 * Draws the plan text centred on an accent capsule that is sized to fit it. setPlan ignores an
 * unchanged value, shows the badge only for non-empty text, and calls updateGeometry so the layout
 * asks sizeHint again. The theme tokens are read at paint time.
 */
#include "ui/card/PlanBadge.h"

#include "ui/theme/Fonts.h"
#include "ui/theme/ThemeScope.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tallyglass {

namespace {
constexpr int paddingX = 11;
constexpr int paddingY = 5;
QFont badgeFont() { return Fonts::inter(11, QFont::DemiBold); }
}  // namespace

PlanBadge::PlanBadge(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The badge starts hidden until a non-empty plan arrives.
    setVisible(false);
}

void PlanBadge::setPlan(const QString& plan) {
    // An unchanged plan returns early, skipping the relayout and repaint.
    if (plan == plan_) return;
    plan_ = plan;
    setAccessibleName(plan_);
    setVisible(!plan_.isEmpty());
    updateGeometry();
    update();
}

QSize PlanBadge::sizeHint() const {
    const QFontMetricsF metrics(badgeFont());
    // Text widths are rounded up before padding is added. An advance of 20.3 becomes 21, plus 22,
    // for a width of 43. Height is the ceiling of the line height plus 10.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(plan_))) + 2 * paddingX,
            static_cast<int>(std::ceil(metrics.height())) + 2 * paddingY};
}

void PlanBadge::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = ThemeScope::tokensFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QPainterPath capsule;
    // A radius of half the height gives fully round ends at any width.
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    painter.fillPath(capsule, withOpacity(t.accent, 0.16));
    QPainterPath rim;
    const QRectF inner = r.adjusted(0.5, 0.5, -0.5, -0.5);
    rim.addRoundedRect(inner, inner.height() / 2, inner.height() / 2);
    painter.strokePath(rim, QPen(withOpacity(t.accent, 0.34), 1));

    painter.setFont(badgeFont());
    painter.setPen(t.accentText);
    // Plain text: the plan name comes from the service.
    painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, plan_);
}

}  // namespace tallyglass
