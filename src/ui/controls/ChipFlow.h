#pragma once

#include <QWidget>

#include <string>
#include <vector>

namespace tallyglass {

// Forward-declared for moc (see cmake/Layer.cmake).
struct ProviderCapability;
class ChipFlowChip;

// The account's feature chips, then its notes, as capsules wrapping onto as many lines as
// the width needs (6 apart both ways).
class ChipFlow : public QWidget {
    Q_OBJECT

public:
    ChipFlow(const std::vector<ProviderCapability>& capabilities, const std::vector<std::string>& notes,
             QWidget* parent = nullptr);

    // The chips in display order.
    std::vector<const ChipFlowChip*> chips() const;

    static constexpr qreal spacing = 6;
};

}  // namespace tallyglass
