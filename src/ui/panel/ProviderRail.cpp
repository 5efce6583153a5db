/*
 * Builds and drives the row of provider tabs. The constructor makes one tab per entry of order,
 * wires each tab's click to the model's selected tab, and listens to the model for selection and
 * status changes and to the theme scope for palette changes. select moves the highlight by
 * animating each tab's selection weight towards 1 for the new service and 0 for the rest. The tabs
 * read those weights to blend their own colours, and paintEvent reads them to draw the faces,
 * borders and glows behind the tabs.
 */
#include "ui/panel/ProviderRail.h"

#include "app/AppModel.h"
#include "ui/controls/QuotaCardGlow.h"
#include "ui/panel/ProviderRailTab.h"
#include "ui/panel/ProviderRailText.h"
#include "ui/theme/ThemeScope.h"

#include <QEasingCurve>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace tallyglass {

namespace {

QColor white(qreal opacity) { return withOpacity(Qt::white, opacity); }

// Multiplies the colour's existing alpha rather than replacing it: a weight of 0.5 turns an accent
// already at 0.22 opacity into 0.11.
QColor scaled(QColor colour, qreal factor) {
    colour.setAlphaF(float(colour.alphaF() * factor));
    return colour;
}

}  // namespace

ProviderRail::ProviderRail(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), selection_(model.selectedTab()), animation_(new QVariantAnimation(this)) {
    for (std::size_t i = 0; i < order.size(); ++i) {
        const ProviderID id = order[i];
        auto* tab = new ProviderRailTab(id, this);
        connect(tab, &ProviderRailTab::clicked, this, [this, id] { model_.setSelectedTab(id); });
        tabs_[i] = tab;
        // Weights start at their end values, so the first paint shows the model's selection with
        // no fade; refreshTab fills headline and tint from the statuses the model holds now.
        tab->setSelectionWeight(id == selection_ ? 1 : 0);
        refreshTab(id);
    }

    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(selectionMilliseconds);
    // A critically damped spring settles without overshoot; OutCubic has its shape.
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    // Each frame interpolates from the weights captured in select towards each tab's target: from
    // 0.4 towards 1, p = 0.5 gives 0.7. update() repaints the rail's own backgrounds, which follow
    // the weights.
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal p = value.toReal();
        for (std::size_t i = 0; i < tabs_.size(); ++i) {
            const qreal target = tabs_[i]->provider() == selection_ ? 1 : 0;
            tabs_[i]->setSelectionWeight(weightsFrom_[i] + (target - weightsFrom_[i]) * p);
        }
        update();
    });
    // Snaps every weight to exactly 0 or 1, so paintEvent's w > 0 and w < 1 tests pick a single
    // style for each settled tab.
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        for (ProviderRailTab* tab : tabs_) tab->setSelectionWeight(tab->provider() == selection_ ? 1 : 0);
        update();
    });

    connect(&model_, &AppModel::selectedTabChanged, this, &ProviderRail::select);
    connect(&model_, &AppModel::statusChanged, this, &ProviderRail::refreshTab);
    // An unselected headline is coloured from the palette, which a theme switch animates.
    if (ThemeScope* scope = ThemeScope::find(parent)) {
        connect(scope, &ThemeScope::tokensChanged, this, &ProviderRail::refreshTints);
    }
    // Sizing first gives layoutTabs a width to divide before the owner places the rail.
    resize(sizeHint());
    layoutTabs();
}

// Returns null for an id with no tab, which lets refreshTab ignore statuses of services outside
// order.
ProviderRailTab* ProviderRail::tab(ProviderID id) const {
    for (ProviderRailTab* tab : tabs_) {
        if (tab->provider() == id) return tab;
    }
    return nullptr;
}

bool ProviderRail::isAnimating() const { return animation_->state() == QAbstractAnimation::Running; }

int ProviderRail::rowHeight() { return ProviderRailTab::preferredHeight() + bottomPadding; }

QSize ProviderRail::sizeHint() const { return {400, glowRoom + rowHeight()}; }

void ProviderRail::select(ProviderID id) {
    // A repeat of the current selection must not restart the fade.
    if (id == selection_) return;
    selection_ = id;
    animation_->stop();
    // Hidden, the rail jumps straight to the final weights instead of running the animation.
    if (!isVisible()) {
        for (ProviderRailTab* tab : tabs_) tab->setSelectionWeight(tab->provider() == id ? 1 : 0);
        update();
        return;
    }
    // From wherever the tabs are now, so a quick second click continues smoothly.
    for (std::size_t i = 0; i < tabs_.size(); ++i) weightsFrom_[i] = tabs_[i]->selectionWeight();
    animation_->start();
}

void ProviderRail::refreshTab(ProviderID id) {
    ProviderRailTab* t = tab(id);
    if (t == nullptr) return;
    t->setHeadline(ProviderRailText::headline(model_.statuses(), id));
    t->setTint(ProviderRailText::tint(model_.statuses(), id, ThemeScope::tokensFor(this)));
}

void ProviderRail::refreshTints() {
    for (ProviderRailTab* t : tabs_) {
        t->setTint(ProviderRailText::tint(model_.statuses(), t->provider(), ThemeScope::tokensFor(this)));
    }
}

void ProviderRail::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutTabs();
}

// Tabs sit glowRoom below the top, in equal shares of the width between the side paddings. For
// example, width 400 with four tabs gives inner 364 and share (364 - 18) / 4 = 86.5. Tab 0 spans
// lround(18) to lround(104.5), so 18 to 105, and tab 1 spans lround(110.5) to lround(197), so 111
// to 197: a 6-point gap.
void ProviderRail::layoutTabs() {
    const qreal inner = width() - 2 * sidePadding;
    const qreal share = (inner - spacing * qreal(tabs_.size() - 1)) / qreal(tabs_.size());
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        // Edges rounded from the exact shares: even gaps, flush ends.
        const qreal start = sidePadding + qreal(i) * (share + spacing);
        const int left = int(std::lround(start));
        const int right = int(std::lround(start + share));
        tabs_[i]->setGeometry(left, glowRoom, right - left, ProviderRailTab::preferredHeight());
    }
}

void ProviderRail::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = ThemeScope::tokensFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const auto shapeOf = [](const QRectF& r, qreal inset) {
        QPainterPath path;
        // Shrinking the radius by the inset keeps the border's curve concentric with the face's.
        path.addRoundedRect(r.adjusted(inset, inset, -inset, -inset), cornerRadius - inset, cornerRadius - inset);
        return path;
    };
    // Glows first, so no glow lies over a neighbouring tab's face.
    for (const ProviderRailTab* tab : tabs_) {
        // Only tabs with some weight glow, the glow's alpha scaled by the weight so it fades with
        // the highlight.
        const qreal w = tab->selectionWeight();
        if (w > 0)
            paintGlow(painter, shapeOf(QRectF(tab->geometry()), 0), scaled(withOpacity(t.accent, 0.22), w), glowRadius);
    }
    for (const ProviderRailTab* tab : tabs_) {
        const QRectF r(tab->geometry());
        const qreal w = tab->selectionWeight();
        const QPainterPath face = shapeOf(r, 0);
        // Borders lie inside the face: a 1-point pen centred half a point in.
        const QPainterPath edge = shapeOf(r, 0.5);
        // While the weight moves, both styles are drawn one over the other. At weight 0.5 the
        // white fill is 0.0225 and the accent gradient runs 0.15 to 0.05, so the old look fades
        // out as the new one fades in.
        if (w < 1) {
            painter.fillPath(face, white(0.045 * (1 - w)));
            painter.strokePath(edge, QPen(white(0.07 * (1 - w)), 1));
        }
        if (w > 0) {
            QLinearGradient fill(r.topLeft(), r.bottomRight());
            fill.setColorAt(0, withOpacity(t.accent, 0.3 * w));
            fill.setColorAt(1, withOpacity(t.accent, 0.1 * w));
            painter.fillPath(face, fill);
            painter.strokePath(edge, QPen(withOpacity(t.accent, 0.4 * w), 1));
        }
    }
}

}  // namespace tallyglass
