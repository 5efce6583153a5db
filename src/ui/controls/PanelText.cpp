#include "ui/controls/PanelText.h"

#include "ui/controls/TextMeasure.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/ThemeScope.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <utility>

namespace tallyglass {

namespace {
constexpr qreal unbounded = 1e6;
// In characters: words up to this long are never broken.
constexpr qreal longestUnbrokenWord = 24;
// Marks the runs fromMarkup() drew in the code font.
constexpr int codeProperty = QTextFormat::UserProperty;
}  // namespace

PanelText::PanelText(const QString& text, QFont font, ThemeColour colour, QWidget* parent, Wrap wrap)
    : QWidget(parent), text_(text), font_(std::move(font)), colour_(std::move(colour)), wrap_(wrap) {
    setAccessibleName(text_);
    // A wrapping text must be free to grow vertically: with a fixed vertical policy a box
    // layout caps it at its one-line height even when height-for-width asks for more.
    QSizePolicy policy(QSizePolicy::Preferred, wrap == Wrap::words ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(wrap == Wrap::words);
    setSizePolicy(policy);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

PanelText* PanelText::fromMarkup(const QString& markup, QFont font, ThemeColour colour, QWidget* parent) {
    QString plain;
    QList<QTextLayout::FormatRange> formats;
    qsizetype at = 0;
    while (at < markup.size()) {
        // The next marker: ** (bold) or ` (code), whichever comes first.
        const qsizetype bold = markup.indexOf(QStringLiteral("**"), at);
        const qsizetype tick = markup.indexOf(QLatin1Char('`'), at);
        const bool code = tick >= 0 && (bold < 0 || tick < bold);
        const qsizetype open = code ? tick : bold;
        const qsizetype marker = code ? 1 : 2;
        const qsizetype close = open < 0 ? -1 : markup.indexOf(markup.mid(open, marker), open + marker);
        if (open < 0) {
            plain += markup.mid(at);
            break;
        }
        if (close < 0) {
            // Unpaired: it stays as written.
            plain += markup.mid(at, open + marker - at);
            at = open + marker;
            continue;
        }
        plain += markup.mid(at, open - at);
        QString inner = markup.mid(open + marker, close - open - marker);
        QTextLayout::FormatRange run;
        run.start = int(plain.size());
        run.length = int(inner.size());
        if (code) {
            // A command is typed as one piece: never broken across lines.
            inner.replace(QLatin1Char(' '), QChar::Nbsp);
            run.format.setFont(Fonts::monospaced(font.pixelSize(), QFont::Medium), QTextCharFormat::FontPropertiesAll);
            run.format.setProperty(codeProperty, true);
        } else {
            run.format.setFontWeight(QFont::Bold);
        }
        plain += inner;
        formats.append(run);
        at = close + marker;
    }
    auto* text = new PanelText(plain, std::move(font), std::move(colour), parent);
    text->formats_ = formats;
    return text;
}

QList<QPair<int, int>> PanelText::boldRuns() const { return runs(false); }

QList<QPair<int, int>> PanelText::codeRuns() const { return runs(true); }

QList<QPair<int, int>> PanelText::runs(bool code) const {
    QList<QPair<int, int>> found;
    for (const auto& format : formats_) {
        if (format.format.boolProperty(codeProperty) == code) found.append({format.start, format.length});
    }
    return found;
}

void PanelText::setLineAlignment(Qt::Alignment alignment) {
    alignment_ = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void PanelText::setLineSpacing(qreal extra) {
    lineSpacing_ = extra;
    updateGeometry();
    update();
}

QFont PanelText::shownFont() const { return tabular_ ? Fonts::withTabularFigures(font_) : font_; }

void PanelText::setTabularDigits(bool on) {
    tabular_ = on;
    updateGeometry();
    update();
}

qreal PanelText::layOut(QTextLayout& layout, qreal width) const {
    // Paragraphs as QPainter::drawText separates them.
    QString paragraphs = text_;
    paragraphs.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(paragraphs);
    layout.setFont(shownFont());
    layout.setFormats(formats_);
    QTextOption option(alignment_);
    option.setWrapMode(wrap_ == Wrap::words ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::ManualWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    bool first = true;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (!first) y += lineSpacing_;
        first = false;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

QSize PanelText::sizeHint() const {
    QTextLayout layout;
    const qreal height = layOut(layout, unbounded);
    // As wide as the longest line would like to be (the layout's own maximum also counts
    // the paragraph separators).
    qreal width = 0;
    for (int i = 0; i < layout.lineCount(); ++i) width = std::max(width, layout.lineAt(i).naturalTextWidth());
    return {ceilToInt(width), ceilToInt(height)};
}

QSize PanelText::minimumSizeHint() const {
    if (wrap_ == Wrap::none) return sizeHint();
    // Wrapping can narrow the text down to its longest word, no further; a word longer
    // than any word of a sentence (an address, a token a service quoted) is broken instead
    // of widening the panel, which would cut off whatever follows it.
    const QFontMetricsF metrics(shownFont());
    const qreal longestUnbroken = metrics.averageCharWidth() * longestUnbrokenWord;
    return {ceilToInt(std::min(longestWordWidth(shownFont(), text_), longestUnbroken)), ceilToInt(metrics.height())};
}

int PanelText::heightForWidth(int width) const {
    QTextLayout layout;
    return ceilToInt(layOut(layout, std::max(width, 1)));
}

void PanelText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(colour_(ThemeScope::tokensFor(this)));
    QTextLayout layout;
    layOut(layout, width());
    layout.draw(&painter, QPointF(0, 0));
}

}  // namespace tallyglass
