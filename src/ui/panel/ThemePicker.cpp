/*
 * Lays out one ThemeSwatch per theme in a row under a painted "THEME" caption and keeps the row in
 * step with the model. A swatch click calls setTheme, and themeChanged runs showSelection, which
 * marks only the matching swatch. setRevealOpacity hands one opacity to both the caption paint and
 * every swatch.
 */
#include "ui/panel/ThemePicker.h"

#include "app/AppModel.h"
#include "ui/panel/ThemeSwatch.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/ThemeScope.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tallyglass {

namespace {

QFont captionFont() {
    QFont font = Fonts::inter(ThemePicker::captionSize, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, ThemePicker::captionTracking);
    return font;
}

qreal captionHeight() { return QFontMetricsF(captionFont()).height(); }

}  // namespace

ThemePicker::ThemePicker(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    for (std::size_t i = 0; i < allAppThemes.size(); ++i) {
        const AppTheme theme = allAppThemes[i];
        auto* swatch = new ThemeSwatch(theme, this);
        connect(swatch, &ThemeSwatch::clicked, this, [this, theme] { model_.setTheme(theme); });
        swatches_[i] = swatch;
    }
    // Marks the current theme before the first paint, so the row never appears with no selection.
    showSelection(model_.theme());
    connect(&model_, &AppModel::themeChanged, this, &ThemePicker::showSelection);
    resize(sizeHint());
    layoutSwatches();
}

ThemeSwatch* ThemePicker::swatch(AppTheme theme) const {
    for (ThemeSwatch* swatch : swatches_) {
        if (swatch->theme() == theme) return swatch;
    }
    return nullptr;
}

void ThemePicker::setRevealOpacity(qreal opacity) {
    revealOpacity_ = opacity;
    for (ThemeSwatch* swatch : swatches_) swatch->setContentOpacity(opacity);
    update();
}

// The caption block is rounded up to whole pixels, the same top that layoutSwatches places the
// swatches at.
int ThemePicker::preferredHeight() {
    return int(std::ceil(captionHeight() + captionSpacing)) + ThemeSwatch::preferredHeight();
}

QSize ThemePicker::sizeHint() const { return {364, preferredHeight()}; }

void ThemePicker::showSelection(AppTheme theme) {
    for (ThemeSwatch* swatch : swatches_) swatch->setSelected(swatch->theme() == theme);
}

void ThemePicker::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutSwatches();
}

// Worked example at width 365: share (365 - 16) / 3 ≈ 116.33. Swatch 0 spans 0 to 116, swatch 1
// spans lround(124.33) to lround(240.67), so 124 to 241, and swatch 2 spans 249 to 365. The gaps
// stay 8 and the last edge meets the width.
void ThemePicker::layoutSwatches() {
    const qreal top = std::ceil(captionHeight() + captionSpacing);
    const qreal share = (width() - swatchSpacing * qreal(swatches_.size() - 1)) / qreal(swatches_.size());
    for (std::size_t i = 0; i < swatches_.size(); ++i) {
        // Edges rounded from the exact shares, so the gaps stay even and the row ends flush.
        const int left = int(std::lround(qreal(i) * (share + swatchSpacing)));
        const int right = int(std::lround(qreal(i) * (share + swatchSpacing) + share));
        swatches_[i]->setGeometry(left, int(top), right - left, ThemeSwatch::preferredHeight());
    }
}

void ThemePicker::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = ThemeScope::tokensFor(this);
    QPainter painter(this);
    // This opacity covers only the caption; the swatches fade through setContentOpacity.
    painter.setOpacity(revealOpacity_);
    painter.setFont(captionFont());
    painter.setPen(withOpacity(t.ink, 0.34));
    painter.drawText(QRectF(0, 0, width(), captionHeight()), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("THEME"));
}

}  // namespace tallyglass
