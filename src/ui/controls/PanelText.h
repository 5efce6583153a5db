#pragma once

#include <QFont>
#include <QTextLayout>
#include <QWidget>

#include "ui/theme/ThemeColour.h"

namespace tallyglass {

// Text in one font and a theme colour, painted directly so that it follows the inherited
// palette (and its animation) without palettes of its own. Wrapping, it takes as many lines
// as its width needs (never truncated; a word longer than a line is broken) and reports
// its height for a width to its layout; not wrapping, it is one line per paragraph.
// Optional extra space between lines.
//
// The text is taken literally (it often comes from the services); the only markup it knows
// is **bold** and `code`, and only through fromMarkup(), which the panel's own fixed
// sentences use.
class PanelText : public QWidget {
    Q_OBJECT

public:
    enum class Wrap { words, none };

    PanelText(const QString& text, QFont font, ThemeColour colour, QWidget* parent = nullptr, Wrap wrap = Wrap::words);

    // `markup` with each **…** pair turned into a bold run and each `…` pair into a run in
    // the code font that never breaks across lines (the markers removed). An unpaired
    // marker stays as written.
    static PanelText* fromMarkup(const QString& markup, QFont font, ThemeColour colour, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    // The bold runs and the code runs of text(), as (start, length) pairs.
    QList<QPair<int, int>> boldRuns() const;
    QList<QPair<int, int>> codeRuns() const;

    // Horizontal alignment of the lines (leading by default).
    void setLineAlignment(Qt::Alignment alignment);
    void setLineSpacing(qreal extra);
    // The font's tabular figures (see Fonts::withTabularFigures), so a figure that changes
    // in place keeps its width (the painted quota card's rule, for text that may wrap).
    void setTabularDigits(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wrap_ == Wrap::words; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out at `width`; returns the height.
    qreal layOut(QTextLayout& layout, qreal width) const;
    // font_, or its tabular-figure copy.
    QFont shownFont() const;
    QList<QPair<int, int>> runs(bool code) const;

    QString text_;
    QFont font_;
    ThemeColour colour_;
    Wrap wrap_;
    QList<QTextLayout::FormatRange> formats_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    qreal lineSpacing_ = 0;
    bool tabular_ = false;
};

}  // namespace tallyglass
