/*
 * Tracks whether focus came from the keyboard: focus-in records it from the event's reason,
 * focus-out clears it, and showsFocus combines it with hasFocus.
 */
#include "ui/PanelButton.h"

#include <QFocusEvent>

namespace tallyglass {

PanelButton::PanelButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void PanelButton::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    // Only Tab, Shift+Tab and shortcut focus count; a mouse click or a plain setFocus call leaves
    // the mark off.
    keyboardFocus_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                     reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void PanelButton::focusOutEvent(QFocusEvent* event) {
    keyboardFocus_ = false;
    QAbstractButton::focusOutEvent(event);
}

}  // namespace tallyglass
