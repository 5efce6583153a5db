#pragma once

#include "ui/theme/ThemeTokens.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <string>

namespace tallyglass {

// One capsule of the chip flow: an optional symbol (9 semibold) and a text (11 semibold),
// 4 apart, padded 10 by 5, on a capsule fill with a 1-point inner ring. Subclasses pick
// the colours from the current palette at paint time, so a theme switch recolours them.
// A dimmed chip is composited as a whole at 0.45 opacity — fading fill, ring and text
// one by one would let the fill show through the text.
class ChipFlowChip : public QWidget {
    Q_OBJECT

public:
    struct Colours {
        QColor fg;
        QColor bg;
        QColor ring;
    };

    ChipFlowChip(QString text, std::optional<std::string> symbol, bool dim, QWidget* parent);

    const QString& text() const { return text_; }
    const std::optional<std::string>& symbol() const { return symbol_; }
    bool isDim() const { return dim_; }
    virtual Colours colours(const ThemeTokens& t) const = 0;

    static constexpr double dimOpacity = 0.45;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintChip(QPainter& painter, const Colours& colours) const;

    QString text_;
    std::optional<std::string> symbol_;
    bool dim_;
};

}  // namespace tallyglass
