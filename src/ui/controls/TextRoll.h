#pragma once

#include <QObject>
#include <QString>

#include <vector>

class QVariantAnimation;
class QWidget;

namespace tallyglass {

// A short text that rolls to its new value instead of jumping: the old text moves up and
// fades out while the new one rises into place and fades in. Numbers in the panel change
// this way so the eye catches the change. The owner draws the layers (it knows the font,
// colour and box) and is repainted on every step.
//
// Only a visible owner animates; a hidden one (a closed panel, a preview render) switches
// at once and runs no timer.
class TextRoll : public QObject {
    Q_OBJECT

public:
    explicit TextRoll(QWidget* owner, QString text = {});

    const QString& text() const { return text_; }
    void setText(const QString& text);
    bool isRolling() const;

    // What to draw now: the outgoing text (while rolling) first, then the current one.
    // `offset` is in line heights, positive downwards.
    struct Layer {
        QString text;
        qreal offset;
        qreal opacity;
    };
    std::vector<Layer> layers() const;

    static constexpr int durationMilliseconds = 280;
    // How far a text travels on its way in or out, in line heights.
    static constexpr qreal travel = 0.6;

private:
    QWidget* owner_;
    QString text_;
    QString previous_;
    qreal progress_ = 1;
    QVariantAnimation* animation_;
};

}  // namespace tallyglass
