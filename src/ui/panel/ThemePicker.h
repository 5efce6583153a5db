#pragma once

#include <QWidget>

#include "model/AppTheme.h"

#include <array>

namespace tallyglass {

class AppModel;
class ThemeSwatch;

// The row the palette button opens: a "THEME" caption over one swatch per theme, sharing
// the width. Bound to the model's theme both ways: a click sets it (which takes effect at
// once), and a change from elsewhere moves the selection ring.
class ThemePicker : public QWidget {
    Q_OBJECT

public:
    ThemePicker(AppModel& model, QWidget* parent = nullptr);

    ThemeSwatch* swatch(AppTheme theme) const;
    // Fades caption and swatches together (the panel's show/hide transition).
    void setRevealOpacity(qreal opacity);
    qreal revealOpacity() const { return revealOpacity_; }

    static int preferredHeight();
    QSize sizeHint() const override;

    static constexpr qreal captionSize = 9;
    static constexpr qreal captionTracking = 1.4;
    static constexpr qreal captionSpacing = 10;
    static constexpr int swatchSpacing = 8;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutSwatches();
    void showSelection(AppTheme theme);

    AppModel& model_;
    std::array<ThemeSwatch*, 3> swatches_{};
    qreal revealOpacity_ = 1;
};

}  // namespace tallyglass
