#pragma once

#include <QWidget>

#include "ui/theme/ThemeColour.h"

#include <string_view>

namespace tallyglass {

// One system symbol centred in a fixed frame, in a theme colour. Not interactive.
class SymbolView : public QWidget {
    Q_OBJECT

public:
    SymbolView(std::string_view symbolName, qreal pointSize, ThemeColour colour, QSize frame,
               QWidget* parent = nullptr);

    const QString& symbolName() const { return symbolName_; }
    void setSymbol(std::string_view symbolName);

    QSize sizeHint() const override { return frame_; }
    QSize minimumSizeHint() const override { return frame_; }

    // Material Icons draws a glyph inside a padded square, so at the same nominal size it
    // looks smaller than the system symbols the sizes were chosen for; this makes up for it.
    static constexpr qreal glyphScale = 1.25;
    // Draws `glyph` centred on `centre` at the nominal `pointSize`.
    static void paintGlyph(QPainter& painter, const QString& glyph, qreal pointSize, QPointF centre);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbolName_;
    QString glyph_;
    qreal pointSize_;
    ThemeColour colour_;
    QSize frame_;
};

}  // namespace tallyglass
