#pragma once

#include <QFont>
#include <QTextLayout>
#include <QWidget>

#include "ui/ThemeColour.h"

namespace tallyglass {

// A paragraph that wraps onto as many lines as its width needs (never truncated), with
// extra space between lines and optional bold runs, in a theme colour. Reports its
// height for a width to its layout.
//
// The only markup it knows is **bold**, and only through fromMarkup(): the panel's own
// fixed sentences use it; text from elsewhere is always taken literally.
class WrappedText : public QWidget {
    Q_OBJECT

public:
    WrappedText(const QString& text, QFont font, ThemeColour colour, QWidget* parent = nullptr);

    // `markup` with each **…** pair turned into a bold run (the asterisks removed). An
    // unpaired ** stays as written.
    static WrappedText* fromMarkup(const QString& markup, QFont font, ThemeColour colour, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    // The bold runs of text(), as (start, length) pairs.
    QList<QPair<int, int>> boldRuns() const;

    void setLineAlignment(Qt::Alignment alignment);
    void setLineSpacing(qreal extra);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out at `width`; returns the height.
    qreal layOut(QTextLayout& layout, qreal width) const;

    QString text_;
    QFont font_;
    ThemeColour colour_;
    QList<QTextLayout::FormatRange> formats_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    qreal lineSpacing_ = 0;
};

}  // namespace tallyglass
