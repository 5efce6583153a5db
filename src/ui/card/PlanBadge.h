#pragma once

#include <QWidget>

namespace tallyglass {

// The account's plan ("Pro", "Max 20x") as the service names it, on an accent capsule.
// Hidden while there is no plan.
class PlanBadge : public QWidget {
    Q_OBJECT

public:
    explicit PlanBadge(QWidget* parent = nullptr);

    const QString& plan() const { return plan_; }
    // An empty text hides the badge.
    void setPlan(const QString& plan);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString plan_;
};

}  // namespace tallyglass
