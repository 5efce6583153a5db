/*
 * Passes a capability's label, symbol and disabled state (the inverse of isEnabled) to
 * ChipFlowChip, and supplies the chip's accent-based colours.
 */
#include "ui/controls/CapabilityChip.h"

#include "model/ProviderCapability.h"

#include <QString>

namespace tallyglass {

CapabilityChip::CapabilityChip(const ProviderCapability& capability, QWidget* parent)
    : ChipFlowChip(QString::fromStdString(capability.label), capability.symbol, !capability.isEnabled, parent) {}

ChipFlowChip::Colours CapabilityChip::colours(const ThemeTokens& t) const {
    return {t.accentText, withOpacity(t.accent, 0.16), withOpacity(t.accent, 0.34)};
}

}  // namespace tallyglass
