/*
 * Lays out a quota card at a given width in card coordinates: make picks a builder by the
 * content's layout, and each builder measures text with Qt font metrics, appends placed lines to
 * the geometry, sets the gauge, sparkline, live dot or dash rectangles, and returns the lowest y
 * it used. make adds the bottom padding and rounds the height up. Column stacks items with fixed
 * spacing between them, and measure sizes a line with the same wrapping rule the text is drawn
 * with, so positions and the reported height agree.
 */
#include "ui/quota/QuotaCardGeometry.h"

#include "model/QuotaOutlook.h"
#include "ui/quota/GaugeBar.h"
#include "ui/quota/QuotaCardTabular.h"
#include "ui/quota/Sparkline.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Symbols.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace tallyglass {
namespace {

using Ink = QuotaCardGeometry::Ink;
using Line = QuotaCardGeometry::Line;

// Zero kerning keeps the font's default letter spacing; the headline passes −0.9 to tighten its
// digits.
QFont font(qreal size, QFont::Weight weight, qreal kerning = 0) {
    QFont f = Fonts::inter(size, weight);
    if (kerning != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, kerning);
    return f;
}

Line text(const QString& text, QFont font, Ink ink, qreal opacity, bool wraps, bool tabular = false) {
    Line line;
    line.text = text;
    line.font = std::move(font);
    line.ink = ink;
    line.opacity = opacity;
    line.wraps = wraps;
    line.tabular = tabular;
    return line;
}

// The size a line takes when it may be at most `maxWidth` wide. Wrapping lines break
// between words and, for a word longer than the width, inside it, as the painter does
// with the same option.
QSizeF measure(const Line& line, qreal maxWidth) {
    const QFontMetricsF metrics(line.font);
    // Tabular lines are single-line, sized by QuotaCardTabular::advance; Column::add turns one
    // that overflows into a wrapping line.
    if (line.tabular) return {QuotaCardTabular::advance(line.font, line.text), metrics.height()};
    // A non-wrapping line keeps its natural width, which may exceed maxWidth.
    if (!line.wraps) return {metrics.horizontalAdvance(line.text), metrics.height()};
    QTextLayout layout(line.text, line.font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    qreal width = 0;
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        // At least 1 wide, so a zero or negative width still gives each row room to break into.
        row.setLineWidth(std::max<qreal>(maxWidth, 1));
        // The box hugs the widest row; rows of 80 and 60 in a 100-wide column give width 80.
        width = std::max(width, row.naturalTextWidth());
        height += row.height();
    }
    layout.endLayout();
    // Width is capped at maxWidth, as an unbreakable row may still be wider; height is at least
    // one line, so empty text still takes a line.
    return {std::min(width, std::max<qreal>(maxWidth, 0)), std::max(height, metrics.height())};
}

Line placed(Line line, QPointF topLeft, QSizeF size) {
    line.rect = QRectF(topLeft, size);
    // The baseline is that of the first row.
    line.baseline = topLeft.y() + QFontMetricsF(line.font).ascent();
    return line;
}

// A vertical stack whose elements are separated by `spacing` and start at `x`.
class Column {
public:
    Column(QuotaCardGeometry& g, qreal x, qreal top, qreal width, qreal spacing)
        : g_(g), x_(x), y_(top), width_(width), spacing_(spacing) {}

    // Reserves the next `height` points and returns their top.
    qreal next(qreal height) {
        // Spacing goes only between items: spacing 3 and heights 14 and 14 give tops y and y + 17
        // and a bottom of y + 31.
        if (any_) y_ += spacing_;
        any_ = true;
        const qreal top = y_;
        y_ += height;
        return top;
    }
    void add(Line line, bool trailing = false) {
        QSizeF size = measure(line, width_);
        // Equal-width digits are a nicety; a line too long for the column wraps instead.
        if (line.tabular && size.width() > width_) {
            line.tabular = false;
            line.wraps = true;
            size = measure(line, width_);
        }
        const qreal top = next(size.height());
        // Trailing lines align their right edge with the column's right edge.
        const qreal left = trailing ? x_ + width_ - size.width() : x_;
        g_.lines.push_back(placed(line, {left, top}, size));
    }
    qreal bottom() const { return y_; }
    qreal height(qreal top) const { return y_ - top; }
    bool isEmpty() const { return !any_; }

private:
    QuotaCardGeometry& g_;
    qreal x_;
    qreal y_;
    qreal width_;
    qreal spacing_;
    bool any_ = false;
};

Line dateLine(const QString& date) { return text(date, font(10, QFont::Normal), Ink::ink, 0.34, false); }

Line countdownLine(const QuotaOutlook::Countdown& countdown) {
    // A resetting countdown is drawn in the active ink at full opacity; otherwise its digits are
    // tabular, so its width stays steady as the seconds change.
    Line line =
        countdown.isResetting
            ? text(QString::fromStdString(countdown.text), font(11, QFont::DemiBold), Ink::active, 1, false)
            : text(QString::fromStdString(countdown.text), font(11, QFont::DemiBold), Ink::ink, 0.72, false, true);
    line.isCountdown = true;
    return line;
}

// The run-out warning: the symbol beside its title, the title wrapping after the symbol.
void addProjection(QuotaCardGeometry& g, Column& column, qreal x, qreal width, const QString& projection) {
    const Line symbol = text(symbolGlyph("chart.line.uptrend.xyaxis"), Fonts::symbols(12), Ink::warning, 1, false);
    const Line title = text(projection, font(10, QFont::DemiBold), Ink::warning, 1, true);
    constexpr qreal gap = 4;
    const QSizeF symbolSize = measure(symbol, width);
    // The title wraps in what remains beside the symbol and the gap.
    const QSizeF titleSize = measure(title, width - symbolSize.width() - gap);
    const qreal firstLine = QFontMetricsF(title.font).height();
    const qreal top = column.next(std::max(titleSize.height(), symbolSize.height()));
    // A symbol taller than the title's first line pushes the title down by half the difference: a
    // 16-point symbol and a 13-point line put the title 1.5 lower.
    const qreal titleTop = top + std::max<qreal>(0, (symbolSize.height() - firstLine) / 2);
    // This centres the symbol on the title's first line; in the example above it lands at the
    // row's top.
    const qreal symbolTop = titleTop + (firstLine - symbolSize.height()) / 2;
    // The max keeps a symbol taller than the title from rising above the reserved row.
    g.lines.push_back(placed(symbol, {x, std::max(top, symbolTop)}, symbolSize));
    g.lines.push_back(placed(title, {x + symbolSize.width() + gap, titleTop}, titleSize));
}

qreal gaugeCard(QuotaCardGeometry& g, const QuotaCardContent& c,
                const std::optional<QuotaOutlook::Countdown>& countdown, qreal x, qreal y, qreal width) {
    // Header: label, live dot, spacer (at least 4), percentage; 7 points between each.
    Line number;
    Line suffix;
    qreal rowWidth = 0;
    qreal rowAscent = 0;
    qreal rowHeight = 0;
    // The number and its suffix sit 1 point apart on a shared baseline; the row's ascent and
    // descent are the larger of the two fonts', so different sizes line up.
    if (c.percentLeft) {
        // A headline reads as a word, in the font's proportional figures: tabular ones leave a
        // gap beside a narrow "1" ("1 1%") that no column needs here.
        number = text(QString::number(*c.percentLeft), font(QuotaCardGeometry::headlineSize, QFont::Bold, -0.9),
                      Ink::tint, 1, false);
        number.isPercentNumber = true;
        suffix = text(QStringLiteral("% left"), font(12, QFont::DemiBold), Ink::tint, 0.75, false, true);
        const QFontMetricsF n(number.font);
        const QFontMetricsF s(suffix.font);
        rowWidth = measure(number, width).width() + 1 + measure(suffix, width).width();
        rowAscent = std::max(n.ascent(), s.ascent());
        rowHeight = rowAscent + std::max(n.descent(), s.descent());
    }
    constexpr qreal spacing = 7;
    // Gaps besides the label: the spacer always, the dot and the percentage when present; with
    // both present, reserved is 3·7 + 4 + 6 + rowWidth, so a 334-wide card with a 90-wide row
    // leaves the label 213.
    const int others = 1 + (c.isActive ? 1 : 0) + (c.percentLeft ? 1 : 0);  // besides the label
    const qreal reserved = others * spacing + 4 + (c.isActive ? QuotaCardGeometry::liveDotSize : 0) + rowWidth;
    const Line label = text(c.label, font(13, QFont::DemiBold), Ink::ink, 1, true);
    const QSizeF labelSize = measure(label, std::max<qreal>(0, width - reserved));
    // Each header item is then centred vertically within the tallest.
    const qreal headerHeight =
        std::max({labelSize.height(), c.isActive ? QuotaCardGeometry::liveDotSize : 0, rowHeight});
    g.lines.push_back(placed(label, {x, y + (headerHeight - labelSize.height()) / 2}, labelSize));
    if (c.isActive) {
        const qreal d = QuotaCardGeometry::liveDotSize;
        // The dot follows the label's measured width, not the width it was allowed.
        g.liveDot = QRectF(x + labelSize.width() + spacing, y + (headerHeight - d) / 2, d, d);
    }
    if (c.percentLeft) {
        // The row is centred in the header, and its baseline lies one row ascent below the row's
        // top.
        const qreal baseline = y + (headerHeight - rowHeight) / 2 + rowAscent;
        const QSizeF suffixSize = measure(suffix, width);
        const QSizeF numberSize = measure(number, width);
        // Right-aligned: the suffix ends at the card's inner right edge, with the number 1 point
        // to its left.
        const qreal suffixLeft = x + width - suffixSize.width();
        const qreal numberLeft = suffixLeft - 1 - numberSize.width();
        Line n = placed(number, {numberLeft, 0}, numberSize);
        n.rect.moveTop(baseline - QFontMetricsF(number.font).ascent());
        n.baseline = baseline;
        Line s = placed(suffix, {suffixLeft, 0}, suffixSize);
        s.rect.moveTop(baseline - QFontMetricsF(suffix.font).ascent());
        s.baseline = baseline;
        g.lines.push_back(n);
        g.lines.push_back(s);
    }
    y += headerHeight;

    if (c.gaugeFraction) {
        y += 9;
        g.gauge = QRectF(x, y, width, GaugeBar::height);
        y += GaugeBar::height;
    }

    // Footer: the facts on the left, the reset label and trend on the right, at least 16
    // apart (8 on each side of the spacer between them).
    std::vector<Line> right;
    if (c.resetDate) right.push_back(dateLine(*c.resetDate));
    if (countdown) right.push_back(countdownLine(*countdown));
    const bool hasTrend = !c.trend.empty();
    // The right column is as wide as its widest item (date, countdown or sparkline); the left
    // column gets the rest minus 16, never below 0, so 334 with an 80-wide right column leaves
    // 238.
    qreal rightWidth = hasTrend ? Sparkline::size.width() : 0;
    for (const Line& line : right) rightWidth = std::max(rightWidth, measure(line, width).width());
    const bool hasRight = !right.empty() || hasTrend;
    const qreal leftWidth = hasRight ? std::max<qreal>(0, width - rightWidth - 16) : width;

    const bool hasLeft = c.quantity || c.detail || c.amountLeft || c.overage || c.projection;
    // Without a footer the card ends right after the gauge, with no extra 9-point gap.
    if (!hasLeft && !hasRight) return y;
    y += 9;
    Column left(g, x, y, leftWidth, 3);
    if (c.quantity) left.add(text(*c.quantity, font(11, QFont::Medium), Ink::ink, 0.48, false, true));
    if (c.detail) left.add(text(*c.detail, font(11, QFont::Normal), Ink::ink, 0.34, true));
    if (c.amountLeft) left.add(text(*c.amountLeft, font(11, QFont::Normal), Ink::ink, 0.48, true));
    if (c.overage) left.add(text(*c.overage, font(10, QFont::Normal), Ink::ink, 0.34, true));
    if (c.projection) addProjection(g, left, x, leftWidth, *c.projection);

    // The right column starts at its measured width from the right edge, and its lines are
    // trailing, so it is right-aligned.
    Column column(g, x + width - rightWidth, y, rightWidth, 4);
    for (const Line& line : right) column.add(line, true);
    if (hasTrend) {
        // The sparkline goes under the reset lines, flush right.
        const qreal top = column.next(Sparkline::size.height());
        g.sparkline = QRectF(QPointF(x + width - Sparkline::size.width(), top), Sparkline::size);
    }
    // The footer ends at whichever column reaches lower.
    return std::max(left.bottom(), column.bottom());
}

qreal spendRow(QuotaCardGeometry& g, const QuotaCardContent& c, const std::optional<QuotaOutlook::Countdown>& countdown,
               qreal x, qreal y, qreal width) {
    // A single column 8 apart: label, spend figure, gauge, detail, overage, reset date and
    // countdown.
    Column column(g, x, y, width, 8);
    column.add(text(c.label, font(13, QFont::DemiBold), Ink::ink, 1, true));
    // The spend headline, like the percentage, in proportional figures.
    if (c.quantity) column.add(text(*c.quantity, font(17, QFont::DemiBold), Ink::tint, 1, false));
    // The gauge reserves its height in the column without adding a text line.
    if (c.gaugeFraction) g.gauge = QRectF(x, column.next(GaugeBar::height), width, GaugeBar::height);
    if (c.detail) column.add(text(*c.detail, font(11, QFont::Normal), Ink::ink, 0.48, true));
    if (c.overage) column.add(text(*c.overage, font(11, QFont::Normal), Ink::ink, 0.48, true));
    if (c.resetDate) column.add(dateLine(*c.resetDate));
    if (countdown) column.add(countdownLine(*countdown));
    return column.bottom();
}

qreal unlimitedRow(QuotaCardGeometry& g, const QuotaCardContent& c, qreal x, qreal y, qreal width) {
    constexpr qreal spacing = 10;
    constexpr qreal stripHeight = 9;
    // The label sits on the left and the word on the right, with the dash strip filling the gap
    // between them, 10 from each.
    const Line word = text(QStringLiteral("Unlimited"), font(11, QFont::DemiBold, 0.2), Ink::ink, 0.48, false);
    const QSizeF wordSize = measure(word, width);
    const Line label = text(c.label, font(13, QFont::DemiBold), Ink::ink, 0.9, true);
    // The label wraps within the width left after the word and both gaps.
    const QSizeF labelSize = measure(label, std::max<qreal>(0, width - wordSize.width() - 2 * spacing));
    const qreal rowHeight = std::max({labelSize.height(), stripHeight, wordSize.height()});
    // The strip takes what the label leaves: 334 − 120 − 60 − 20 = 134; a long label can leave it
    // 0 wide.
    const qreal stripWidth = std::max<qreal>(0, width - labelSize.width() - wordSize.width() - 2 * spacing);

    Column column(g, x, y, width, 6);
    const qreal top = column.next(rowHeight);
    g.lines.push_back(placed(label, {x, top + (rowHeight - labelSize.height()) / 2}, labelSize));
    g.dashes = QRectF(x + labelSize.width() + spacing, top + (rowHeight - stripHeight) / 2, stripWidth, stripHeight);
    g.lines.push_back(
        placed(word, {x + width - wordSize.width(), top + (rowHeight - wordSize.height()) / 2}, wordSize));
    // The detail goes 6 below the row.
    if (c.detail) column.add(text(*c.detail, font(11, QFont::Normal), Ink::ink, 0.48, true));
    return column.bottom();
}

}  // namespace

QuotaCardGeometry QuotaCardGeometry::make(const QuotaCardContent& content,
                                          const std::optional<QuotaOutlook::Countdown>& countdown, qreal width) {
    QuotaCardGeometry g;
    // Top and bottom padding: 13 for the unlimited row, 14 for the other layouts.
    const qreal vertical = content.layout == QuotaCardLayout::unlimited ? 13 : 14;
    // With 15 on each side, a 364-wide card lays out 334 inside; a narrower card floors this at 0.
    const qreal inner = std::max<qreal>(0, width - 2 * horizontalPadding);
    // A layout that matches no case leaves a card of padding only.
    qreal bottom = vertical;
    switch (content.layout) {
        case QuotaCardLayout::gauge:
            bottom = gaugeCard(g, content, countdown, horizontalPadding, vertical, inner);
            break;
        case QuotaCardLayout::spend:
            bottom = spendRow(g, content, countdown, horizontalPadding, vertical, inner);
            break;
        case QuotaCardLayout::unlimited: bottom = unlimitedRow(g, content, horizontalPadding, vertical, inner); break;
    }
    // Rounded up to whole pixels: a bottom of 123.4 plus 14 gives a height of 138.
    g.height = std::ceil(bottom + vertical);
    return g;
}

}  // namespace tallyglass
