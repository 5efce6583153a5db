#pragma once

#include "ui/PanelButton.h"

namespace tallyglass {

// A borderless text button of the panel footer: quiet ink, dimming while held down.
class PanelTextButton : public PanelButton {
    Q_OBJECT

public:
    explicit PanelTextButton(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static QFont textFont();
    static constexpr qreal textSize = 11;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tallyglass
