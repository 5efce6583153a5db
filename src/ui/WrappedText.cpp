/*
 * Paints a paragraph through a QTextLayout that is built afresh for each query. layOut() gives the
 * layout the text, font, bold ranges and alignment, wraps it at a given width and stacks the lines
 * with lineSpacing_ between them, returning the total height. sizeHint() lays out at an
 * effectively unbounded width, heightForWidth() at the width the layout offers, and paintEvent()
 * at the widget's own width, so all three break lines by the same rules. Only fromMarkup() fills
 * formats_ with bold runs.
 */
#include "ui/WrappedText.h"

#include "ui/TextMeasure.h"
#include "ui/ThemeScope.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <utility>

namespace tallyglass {

namespace {
// A width no line reaches, so the sizeHint() layout keeps each paragraph on a single line and
// reports its natural width.
constexpr qreal unbounded = 1e6;
}  // namespace

WrappedText::WrappedText(const QString& text, QFont font, ThemeColour colour, QWidget* parent)
    : QWidget(parent), text_(text), font_(std::move(font)), colour_(std::move(colour)) {
    setAccessibleName(text_);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Clicks and hover pass through to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

WrappedText* WrappedText::fromMarkup(const QString& markup, QFont font, ThemeColour colour, QWidget* parent) {
    QString plain;
    QList<QTextLayout::FormatRange> runs;
    const QString marker = QStringLiteral("**");
    qsizetype at = 0;
    while (at < markup.size()) {
        const qsizetype open = markup.indexOf(marker, at);
        // The closing marker is searched from after the opener: for "a **b** c", open is 2 and
        // close is 5, so the run starts at 2 in plain with length 1, plain becomes "a b", and at
        // moves to 7.
        const qsizetype close = open < 0 ? -1 : markup.indexOf(marker, open + 2);
        // Without a full pair the rest is copied literally, an unpaired ** included.
        if (open < 0 || close < 0) {
            plain += markup.mid(at);
            break;
        }
        plain += markup.mid(at, open - at);
        QTextLayout::FormatRange run;
        run.start = int(plain.size());
        run.length = int(close - open - 2);
        run.format.setFontWeight(QFont::Bold);
        plain += markup.mid(open + 2, close - open - 2);
        runs.append(run);
        at = close + 2;
    }
    auto* text = new WrappedText(plain, std::move(font), std::move(colour), parent);
    text->formats_ = runs;
    return text;
}

QList<QPair<int, int>> WrappedText::boldRuns() const {
    QList<QPair<int, int>> runs;
    for (const auto& format : formats_) runs.append({format.start, format.length});
    return runs;
}

void WrappedText::setLineAlignment(Qt::Alignment alignment) {
    // Only the horizontal flags are kept, since layOut() always places the first line at y 0.
    alignment_ = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void WrappedText::setLineSpacing(qreal extra) {
    lineSpacing_ = extra;
    updateGeometry();
    update();
}

qreal WrappedText::layOut(QTextLayout& layout, qreal width) const {
    layout.setText(text_);
    layout.setFont(font_);
    layout.setFormats(formats_);
    QTextOption option(alignment_);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    bool first = true;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Spacing goes only between lines: two 16-pixel lines with 4 extra give 36, and a single
        // line gives just its own height.
        if (!first) y += lineSpacing_;
        first = false;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

QSize WrappedText::sizeHint() const {
    QTextLayout layout;
    const qreal height = layOut(layout, unbounded);
    // maximumWidth() is the widest laid-out line, the text's width unwrapped.
    return {ceilToInt(layout.maximumWidth()), ceilToInt(height)};
}

QSize WrappedText::minimumSizeHint() const {
    // Wrapping can narrow the text down to its longest word, no further.
    return {ceilToInt(longestWordWidth(font_, text_)), ceilToInt(QFontMetricsF(font_).height())};
}

int WrappedText::heightForWidth(int width) const {
    QTextLayout layout;
    // A width of zero or less is raised to 1 so the layout still gets a positive line width.
    return ceilToInt(layOut(layout, std::max(width, 1)));
}

void WrappedText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // colour_ is resolved against the theme tokens in effect for this widget at paint time.
    painter.setPen(colour_(ThemeScope::tokensFor(this)));
    QTextLayout layout;
    layOut(layout, width());
    layout.draw(&painter, QPointF(0, 0));
}

}  // namespace tallyglass
