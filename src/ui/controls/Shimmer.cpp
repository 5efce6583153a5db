/*
 * Drives a looping linear phase from −1 to 1 and repaints the watched widget on each step. The
 * widget calls paint() from its own paint code to add a white gradient band at that phase. An
 * event filter pauses the animation on Hide and resumes or restarts it on Show. The constructor
 * starts the animation only if the widget is already visible.
 */
#include "ui/controls/Shimmer.h"

#include "ui/theme/ThemeTokens.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

namespace tallyglass {

// Parenting to the widget ties the Shimmer's lifetime to it.
Shimmer::Shimmer(QWidget* widget) : QObject(widget), widget_(widget), animation_(new QVariantAnimation(this)) {
    animation_->setStartValue(-1.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(periodMilliseconds);
    animation_->setEasingCurve(QEasingCurve::Linear);
    animation_->setLoopCount(-1);  // forever, always left to right
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        phase_ = value.toDouble();
        widget_->update();
    });
    widget_->installEventFilter(this);
    if (widget_->isVisible()) animation_->start();
}

bool Shimmer::isRunning() const { return animation_->state() == QAbstractAnimation::Running; }

bool Shimmer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget_) {
        if (event->type() == QEvent::Show) {
            if (animation_->state() == QAbstractAnimation::Paused) {
                animation_->resume();
            } else if (animation_->state() == QAbstractAnimation::Stopped) {
                animation_->start();
            }
        } else if (event->type() == QEvent::Hide) {
            if (animation_->state() == QAbstractAnimation::Running) animation_->pause();
        }
    }
    // Passes the base result on, so the widget still receives its show and hide events.
    return QObject::eventFilter(watched, event);
}

void Shimmer::paint(QPainter& painter, const QRectF& content) const {
    const qreal bandWidth = content.width() * bandWidthFraction;
    // At width 200 the band is 110 wide. Phase −1 puts its left edge 340 before the content, so it
    // ends at −230; phase 1 puts it 340 in, past the right edge.
    const qreal left = content.left() + content.width() * phase_ * travel;
    const QRectF band(left, content.top(), bandWidth, content.height());
    QLinearGradient gradient(band.topLeft(), band.topRight());
    // Clear white at the ends, so the fade has no grey in it.
    gradient.setColorAt(0, withOpacity(Qt::white, 0));
    gradient.setColorAt(0.5, withOpacity(Qt::white, 0.16));
    gradient.setColorAt(1, withOpacity(Qt::white, 0));
    painter.save();
    // Additive blending only ever brightens what lies under the band.
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    painter.fillRect(band, gradient);
    painter.restore();
}

}  // namespace tallyglass
