#pragma once

#include "ui/controls/PanelButton.h"

#include "model/AppTheme.h"

namespace tallyglass {

// One option of the theme picker: a small sample of the theme (its base colour with a dot
// of its gauge gradient) above its name. The selected option is ringed in its own theme's
// accent, so each ring previews the colour the panel would take.
class ThemeSwatch : public PanelButton {
    Q_OBJECT

public:
    ThemeSwatch(AppTheme theme, QWidget* parent = nullptr);

    AppTheme theme() const { return theme_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    // Multiplies everything drawn; the picker fades its options in and out with it.
    void setContentOpacity(qreal opacity);

    // The name's size: its usual size, or smaller down to 0.8 of it for a name that
    // does not fit `width`. Whole pixels, as the panel font comes in.
    static qreal nameFontSize(const QString& name, qreal width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    static int preferredHeight();

    static constexpr qreal swatchHeight = 34;
    static constexpr qreal cornerRadius = 10;
    static constexpr qreal dotDiameter = 16;
    static constexpr qreal nameSpacing = 6;
    static constexpr qreal nameSize = 9;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppTheme theme_;
    bool selected_ = false;
    qreal contentOpacity_ = 1;
};

}  // namespace tallyglass
