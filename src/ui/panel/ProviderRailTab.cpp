#include "ui/panel/ProviderRailTab.h"

#include "ui/controls/TextRoll.h"
#include "ui/panel/ProviderRail.h"
#include "ui/panel/ProviderRailText.h"
#include "ui/quota/QuotaCardTabular.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Semantic.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/ThemeScope.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <string_view>

namespace tallyglass {

namespace {

QColor mix(const QColor& from, const QColor& to, qreal t) {
    const auto lerp = [t](float a, float b) { return float(a + (b - a) * t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

// Every tab is as tall as a percentage needs, so the row does not shift when a figure
// turns into a word.
qreal headlineLineHeight() { return QFontMetricsF(ProviderRailText::headlineFont(QStringLiteral("0%"))).height(); }

}  // namespace

ProviderRailTab::ProviderRailTab(ProviderID provider, QWidget* parent)
    : PanelButton(parent),
      provider_(provider),
      glyph_(symbolGlyph(providerSymbolName(provider))),
      headline_(new TextRoll(this, QStringLiteral("—"))) {
    const QString name = QString::fromUtf8(displayName(provider).data(), qsizetype(displayName(provider).size()));
    setToolTip(name);
    setAccessibleName(name);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

ProviderRailTab::~ProviderRailTab() = default;

QString ProviderRailTab::headline() const { return headline_->text(); }

void ProviderRailTab::setHeadline(const QString& headline) { headline_->setText(headline); }

bool ProviderRailTab::isHeadlineRolling() const { return headline_->isRolling(); }

void ProviderRailTab::setTint(const QColor& tint) {
    if (tint == tint_) return;
    tint_ = tint;
    update();
}

void ProviderRailTab::setSelectionWeight(qreal weight) {
    if (weight == selectionWeight_) return;
    selectionWeight_ = weight;
    update();
}

QColor ProviderRailTab::symbolColor() const {
    const ThemeTokens& t = ThemeScope::tokensFor(this);
    return mix(withOpacity(t.ink, 0.34), t.accentText, selectionWeight_);
}

QColor ProviderRailTab::headlineColor() const {
    // A window running low or used up keeps its colour on the selected tab too: the
    // warning matters most on the service being looked at.
    if (tint_ == Semantic::warning() || tint_ == Semantic::critical()) return tint_;
    return mix(tint_, ThemeScope::tokensFor(this).accentText, selectionWeight_);
}

int ProviderRailTab::preferredHeight() {
    const qreal symbolLine = QFontMetricsF(Fonts::symbols(symbolSize)).height();
    return int(std::ceil(verticalPadding + symbolLine + stackSpacing + headlineLineHeight() + verticalPadding));
}

QSize ProviderRailTab::sizeHint() const { return {86, preferredHeight()}; }

QSize ProviderRailTab::minimumSizeHint() const { return {40, preferredHeight()}; }

void ProviderRailTab::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown()) painter.setOpacity(0.6);

    const QFont symbols = Fonts::symbols(symbolSize);
    const qreal symbolLine = QFontMetricsF(symbols).height();
    const qreal centreX = width() / 2.0;
    painter.setFont(symbols);
    painter.setPen(symbolColor());
    // The icon font's glyph fills its em square above the baseline: centre that square
    // in the symbol's line.
    const qreal symbolTop = verticalPadding + (symbolLine - symbolSize) / 2;
    painter.drawText(QPointF(centreX - symbolSize / 2, symbolTop + symbolSize), glyph_);

    const QRectF line(0, verticalPadding + symbolLine + stackSpacing, width(), headlineLineHeight());
    painter.setClipRect(line.adjusted(0, -stackSpacing, 0, verticalPadding));
    painter.setPen(headlineColor());
    const qreal baseOpacity = painter.opacity();
    for (const TextRoll::Layer& layer : headline_->layers()) {
        const QFont font = ProviderRailText::headlineFont(layer.text);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setOpacity(baseOpacity * layer.opacity);
        // Texts of either size share one baseline-centred line box.
        const qreal baseline =
            line.center().y() - metrics.height() / 2 + metrics.ascent() + layer.offset * line.height();
        // Equal-width digits: a rolling figure keeps its place as its digits change.
        const qreal x = centreX - QuotaCardTabular::advance(font, layer.text) / 2;
        QuotaCardTabular::draw(painter, QPointF(x, baseline), font, layer.text);
    }
    if (showsFocus())
        paintFocusRing(painter, QRectF(rect()), ProviderRail::cornerRadius, ThemeScope::tokensFor(this).accentText);
}

}  // namespace tallyglass
