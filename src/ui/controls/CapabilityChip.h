#pragma once

#include "ui/controls/ChipFlowChip.h"

namespace tallyglass {

// Forward-declared for moc (see cmake/Layer.cmake).
struct ProviderCapability;

// A feature of the account: its symbol and label in the accent colours, dimmed when the
// account does not have the feature.
class CapabilityChip : public ChipFlowChip {
    Q_OBJECT

public:
    explicit CapabilityChip(const ProviderCapability& capability, QWidget* parent = nullptr);

    Colours colours(const ThemeTokens& t) const override;
};

}  // namespace tallyglass
