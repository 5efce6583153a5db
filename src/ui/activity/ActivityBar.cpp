/*
 * Turns focus, hover and key presses on one chart bar into signals carrying its index, leaving the
 * view to decide what they mean. Arrows step one day either way; Home and End ask for 1000 days,
 * which the receiver clamps to the first or last bar.
 */
#include "ui/activity/ActivityBar.h"

#include <QKeyEvent>

namespace tallyglass {

ActivityBar::ActivityBar(int index, QWidget* parent) : QWidget(parent), index_(index) {
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_Hover);
}

void ActivityBar::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    emit chosen(index_);
}

void ActivityBar::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    emit chosen(index_);
}

void ActivityBar::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit left(index_);
}

void ActivityBar::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left: emit step(index_, -1); return;
        case Qt::Key_Right: emit step(index_, 1); return;
        case Qt::Key_Home: emit step(index_, -1000); return;
        case Qt::Key_End: emit step(index_, 1000); return;
        // Other keys, Tab among them, keep their usual handling.
        default: QWidget::keyPressEvent(event);
    }
}

}  // namespace tallyglass
