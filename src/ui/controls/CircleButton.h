#pragma once

#include <QString>
#include "ui/controls/PanelButton.h"

class QVariantAnimation;

namespace tallyglass {

// A round 30-point icon button of the panel header. `isOn` marks a toggle that is active
// (the ring and glyph take the accent); `spinning` turns the glyph continuously, as the
// refresh button does while its service is loading. The ring eases between its two looks.
//
// The spin runs only while the button is spinning and visible, so a closed panel runs no
// timer even while a refresh is under way.
class CircleButton : public PanelButton {
    Q_OBJECT

public:
    CircleButton(QString symbol, QWidget* parent = nullptr);

    bool isOn() const { return isOn_; }
    void setOn(bool on);
    bool spinning() const { return spinning_; }
    void setSpinning(bool spinning);

    // Whether the glyph is turning right now, and by how much (degrees, clockwise).
    bool isRotating() const;
    qreal rotation() const { return rotation_; }
    // The share of the "on" look being drawn (0…1), mid-transition included.
    qreal onAmount() const { return onAmount_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int diameter = 30;
    static constexpr qreal symbolSize = 12;
    static constexpr int turnMilliseconds = 1000;
    static constexpr int toggleMilliseconds = 240;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateSpin();

    QString glyph_;
    bool isOn_ = false;
    bool spinning_ = false;
    qreal rotation_ = 0;
    qreal onAmount_ = 0;
    QVariantAnimation* spin_;
    QVariantAnimation* toggle_;
};

}  // namespace tallyglass
