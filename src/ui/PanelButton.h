#pragma once

#include <QAbstractButton>

namespace tallyglass {

// The base of the panel's plain buttons: a pointing hand, reachable with Tab, and a focus
// mark only when the focus came from the keyboard. A panel that opens puts the focus on
// its first button; a ring on it at every opening would look like a selection.
class PanelButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit PanelButton(QWidget* parent = nullptr);

    // Whether to draw the focus mark now.
    bool showsFocus() const { return hasFocus() && keyboardFocus_; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool keyboardFocus_ = false;
};

}  // namespace tallyglass
