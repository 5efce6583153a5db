#pragma once

#include <QWidget>

namespace tallyglass {

class Shimmer;

// Two skeleton rows shaped like quota cards, with a shimmer sweeping over them: what a
// service shows while its first snapshot is on the way.
class LoadingRows : public QWidget {
    Q_OBJECT

public:
    explicit LoadingRows(QWidget* parent = nullptr);

    const Shimmer* shimmer() const { return shimmer_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int rowCount = 2;
    static constexpr int rowHeight = 15 + 12 + 9 + 9 + 15;
    static constexpr int rowSpacing = 10;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Shimmer* shimmer_;
};

}  // namespace tallyglass
