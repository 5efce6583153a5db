#pragma once

#include <QWidget>

namespace tallyglass {

// One day's bar of the activity chart, as keyboard focus and screen readers meet it: an
// unpainted child laid over the bar (the chart paints it), focusable by click and by the
// arrow keys, whose accessible name is the day's figures. Tab reaches the chart once and
// lands on the bar last chosen.
class ActivityBar : public QWidget {
    Q_OBJECT

public:
    ActivityBar(int index, QWidget* parent);
    int index() const { return index_; }

signals:
    void chosen(int index);        // focused or hovered
    void left(int index);          // the pointer left it
    void step(int index, int by);  // an arrow key: move by days

protected:
    void focusInEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int index_;
};

}  // namespace tallyglass
