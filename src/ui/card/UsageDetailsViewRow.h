#pragma once

#include <QWidget>

namespace tallyglass {

// Forward-declared for moc (see cmake/Layer.cmake).
struct UsageStat;
class UsageDetailsViewBar;

// One row of a details table: the label (wrapping) and the value (its lines
// right-aligned) on one line, then the optional detail and the optional fraction bar.
// Assistive technologies read the row as one element whose name joins its texts.
class UsageDetailsViewRow : public QWidget {
    Q_OBJECT

public:
    explicit UsageDetailsViewRow(const UsageStat& stat, QWidget* parent = nullptr);

    // The bar, when the row has a fraction.
    const UsageDetailsViewBar* bar() const { return bar_; }

private:
    UsageDetailsViewBar* bar_ = nullptr;
};

}  // namespace tallyglass
