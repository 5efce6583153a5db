#pragma once

#include "ui/controls/PanelButton.h"
#include "ui/theme/ThemeColour.h"

#include <QFont>

namespace tallyglass {

// A borderless text button ("Reconnect", "Create a token →", the footer's "Quit"): just
// the text, in one font and a theme colour, dimming while held down. Under keyboard focus
// a dotted line runs beneath the text.
class PlainTextButton : public PanelButton {
    Q_OBJECT

public:
    PlainTextButton(const QString& text, QFont font, ThemeColour colour, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font_;
    ThemeColour colour_;
};

}  // namespace tallyglass
