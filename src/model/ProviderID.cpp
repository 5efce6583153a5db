#include "model/ProviderID.h"

#include "model/ProviderTraits.h"

namespace tallyglass {

std::string_view rawValue(ProviderID id) { return traits(id).rawValue; }

std::optional<ProviderID> providerIDFromRawValue(std::string_view raw) {
    for (const ProviderTraits& row : allProviderTraits()) {
        if (row.rawValue == raw) return row.id;
    }
    return std::nullopt;
}

std::string_view displayName(ProviderID id) { return traits(id).displayName; }

std::string_view vendorName(ProviderID id) { return traits(id).vendorName; }

std::string dashboardURL(ProviderID id) { return traits(id).dashboardURL(); }

}  // namespace tallyglass
