#pragma once

#include <QObject>

class QPainter;
class QRectF;
class QVariantAnimation;
class QWidget;

namespace tallyglass {

// The sweeping highlight of content that is still loading: a soft white band, 0.55 × the
// content's width, that runs from far left to far right every 1.4 seconds, brightening
// whatever lies under it.
//
// It animates only while its widget is on screen: it follows the widget's show and hide
// events (pausing keeps the phase), so a loading card that is scrolled into a closed
// panel, hidden or destroyed costs no CPU.
class Shimmer : public QObject {
    Q_OBJECT

public:
    // Repaints `widget` on every step; the widget paints the band with paint().
    explicit Shimmer(QWidget* widget);

    // −1 (band far left) … 1 (far right).
    double phase() const { return phase_; }
    bool isRunning() const;

    // The band over `content`, not clipped to it (only to the painter's own clip).
    void paint(QPainter& painter, const QRectF& content) const;

    static constexpr int periodMilliseconds = 1400;
    static constexpr double bandWidthFraction = 0.55;
    static constexpr double travel = 1.7;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* widget_;
    QVariantAnimation* animation_;
    double phase_ = -1;
};

}  // namespace tallyglass
