#pragma once

#include <QAbstractButton>

namespace tallyglass {

// A borderless text link with a leading symbol, in the accent text colour. Focusable and
// pressable with the keyboard like any button; the pointer turns into a hand over it.
class UsageAccountFooterLink : public QAbstractButton {
    Q_OBJECT

public:
    UsageAccountFooterLink(QString symbolName, QString text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString glyph_;
};

}  // namespace tallyglass
