#pragma once

#include <QWidget>

#include <vector>

namespace tallyglass {

// Forward-declared for moc (see cmake/Layer.cmake).
struct UsageSection;

// The snapshot's detail tables, one card per section, 10 apart. With no sections the
// view hides itself, so a surrounding layout gives it neither space nor spacing.
class UsageDetailsView : public QWidget {
    Q_OBJECT

public:
    explicit UsageDetailsView(const std::vector<UsageSection>& sections, QWidget* parent = nullptr);

    static constexpr int cardSpacing = 10;
};

}  // namespace tallyglass
