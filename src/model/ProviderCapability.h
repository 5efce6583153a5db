#pragma once

#include "model/Decoder.h"

#include <nlohmann/json.hpp>

#include <string>

namespace tallyglass {

// A feature chip. `symbol` names a symbol image; a disabled chip is drawn dimmed.
struct ProviderCapability {
    std::string label{};
    std::string symbol{};
    bool isEnabled = true;

    static ProviderCapability decode(const Decoder& d);
    nlohmann::json toJSON() const;

    friend bool operator==(const ProviderCapability&, const ProviderCapability&) = default;
};

}  // namespace tallyglass
