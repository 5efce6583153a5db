#pragma once

#include <QLabel>

namespace tallyglass {

// The signed-in account as plain, selectable text (people copy their account name into
// support requests). A QLabel so that selection and copying behave as everywhere else;
// its colour follows the inherited palette.
class UsageAccountFooterLabel : public QLabel {
    Q_OBJECT

public:
    explicit UsageAccountFooterLabel(const QString& account, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void followTheme();
};

}  // namespace tallyglass
