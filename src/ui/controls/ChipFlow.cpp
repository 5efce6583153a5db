/*
 * Builds a widget holding capability chips followed by note chips, all parented to it and placed
 * by a FlowLayout it owns, and reads the chips back from that layout in the order they were added.
 */
#include "ui/controls/ChipFlow.h"

#include "model/ProviderCapability.h"

#include "ui/controls/CapabilityChip.h"
#include "ui/controls/FlowLayout.h"
#include "ui/controls/NoteChip.h"

namespace tallyglass {

ChipFlow::ChipFlow(const std::vector<ProviderCapability>& capabilities, const std::vector<std::string>& notes,
                   QWidget* parent)
    : QWidget(parent) {
    auto* flow = new FlowLayout(spacing, this);
    for (const ProviderCapability& capability : capabilities) {
        flow->addWidget(new CapabilityChip(capability, this));
    }
    for (const std::string& note : notes) flow->addWidget(new NoteChip(note, this));
}

std::vector<const ChipFlowChip*> ChipFlow::chips() const {
    std::vector<const ChipFlowChip*> chips;
    for (int i = 0; i < layout()->count(); ++i) {
        // Layout items with no widget give null, which the cast passes through and the test skips.
        if (auto* chip = dynamic_cast<const ChipFlowChip*>(layout()->itemAt(i)->widget())) {
            chips.push_back(chip);
        }
    }
    return chips;
}

}  // namespace tallyglass
