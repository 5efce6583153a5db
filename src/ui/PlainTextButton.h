#pragma once

#include <QAbstractButton>
#include <QFont>

#include "ui/ThemeColour.h"

namespace tallyglass {

// A borderless text button ("Reconnect", "Create a token →"): just the text, in one font
// and a theme colour. Keyboard-focusable like any button; dims while held down.
class PlainTextButton : public QAbstractButton {
    Q_OBJECT

public:
    PlainTextButton(const QString& text, QFont font, ThemeColour colour, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    bool keyboardFocus_ = false;
    QFont font_;
    ThemeColour colour_;
};

}  // namespace tallyglass
