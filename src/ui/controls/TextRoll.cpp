/*
 * Animates a text change from the previous string to the new one. setText keeps both and runs an
 * OutCubic progress from 0 to 1, repainting the owner on each step. layers() returns the texts
 * with offsets and opacities for the owner to draw. After the animation finishes, or when the
 * owner is hidden or there was no previous text, only the current text remains.
 */
#include "ui/controls/TextRoll.h"

#include <QEasingCurve>
#include <QVariantAnimation>
#include <QWidget>

namespace tallyglass {

TextRoll::TextRoll(QWidget* owner, QString text)
    : QObject(owner), owner_(owner), text_(std::move(text)), animation_(new QVariantAnimation(this)) {
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(durationMilliseconds);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toReal();
        owner_->update();
    });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        progress_ = 1;
        previous_.clear();
        owner_->update();
    });
}

void TextRoll::setText(const QString& text) {
    // Setting the same text changes nothing and does not restart the roll.
    if (text == text_) return;
    // Stopping does not emit finished, so an interrupted roll starts over from the text that was
    // current.
    animation_->stop();
    previous_ = text_;
    text_ = text;
    if (owner_->isVisible() && !previous_.isEmpty()) {
        progress_ = 0;
        animation_->start();
    } else {
        progress_ = 1;
        previous_.clear();
    }
    owner_->update();
}

bool TextRoll::isRolling() const { return animation_->state() == QAbstractAnimation::Running; }

std::vector<TextRoll::Layer> TextRoll::layers() const {
    if (progress_ >= 1 || previous_.isEmpty()) return {{text_, 0, 1}};
    // At progress 0.5 the old text sits at −travel×0.5 and the new one at +travel×0.5, each at
    // opacity 0.5.
    return {{previous_, -travel * progress_, 1 - progress_}, {text_, travel * (1 - progress_), progress_}};
}

}  // namespace tallyglass
