#pragma once

#include <QWidget>

namespace tallyglass {

// Forward-declared for moc (see cmake/Layer.cmake).
struct UsageSection;

// One details table as a card: title, optional subtitle, then its rows, padded 14 on a
// faint rounded panel without border.
class UsageDetailsViewSection : public QWidget {
    Q_OBJECT

public:
    explicit UsageDetailsViewSection(const UsageSection& section, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tallyglass
