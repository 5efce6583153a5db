#pragma once

#include <QWidget>

namespace tallyglass {

// The 4-point bar under a details row: a full-width track with the accent fill over its
// leading part. The fraction is clamped to 0…1, so an overdrawn row shows a full bar and
// a negative (or not-a-number) one an empty track.
class UsageDetailsViewBar : public QWidget {
    Q_OBJECT

public:
    explicit UsageDetailsViewBar(double fraction, QWidget* parent = nullptr);

    // The share of the width that is filled, 0…1.
    double filledFraction() const { return filled_; }

    static constexpr int height = 4;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double filled_;
};

}  // namespace tallyglass
