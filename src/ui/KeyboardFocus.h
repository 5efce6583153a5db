#pragma once

#include <QFocusEvent>
#include <Qt>

namespace tallyglass {

// Whether focus arrived by keyboard.
inline bool isKeyboardFocusReason(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

// A button that draws its focus ring only when the focus came from the keyboard: a panel
// that opens hands focus to its first focusable button, and a ring there at every opening
// would look like a selection nobody made. `Button` is the Qt button class it extends.
template <class Button>
class KeyboardFocusRing : public Button {
public:
    using Button::Button;

    // Whether to draw the focus ring now.
    bool showsFocus() const { return this->hasFocus() && keyboardFocus_; }

protected:
    void focusInEvent(QFocusEvent* event) override {
        keyboardFocus_ = isKeyboardFocusReason(event->reason());
        Button::focusInEvent(event);
    }

private:
    bool keyboardFocus_ = false;
};

}  // namespace tallyglass
