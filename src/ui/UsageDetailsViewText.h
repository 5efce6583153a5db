#pragma once

#include "ui/ThemeTokens.h"

#include <QFont>
#include <QString>
#include <QWidget>

namespace tallyglass {

// A run of plain text in one font and one theme colour, painted directly so that it
// follows the inherited palette (and its animation) without palettes of its own. The
// text is never interpreted as markup: it comes from the services. With word wrap on it
// wraps onto as many lines as its width needs and reports that height to its layout.
// Shared by the details tables and the account footer.
class UsageDetailsViewText : public QWidget {
    Q_OBJECT

public:
    // A theme colour: the token at an opacity ("ink at 0.48").
    struct Colour {
        QColor ThemeTokens::*token;
        double opacity;
    };

    UsageDetailsViewText(QString text, QFont font, Colour colour, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    // Horizontal alignment of the lines (leading by default).
    void setLineAlignment(Qt::Alignment alignment);
    void setWordWrap(bool wrap);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int flags() const;
    QSizeF textSize(qreal width) const;

    QString text_;
    QFont font_;
    Colour colour_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    bool wrap_ = false;
};

}  // namespace tallyglass
