/*
 * Declares a details table made of a title, an optional subtitle and rows, decoded through
 * Decoder, written as JSON and compared field by field.
 */
#pragma once

#include "model/Decoder.h"
#include "model/UsageStat.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace tallyglass {

// One details table.
struct UsageSection {
    std::string title{};
    std::optional<std::string> subtitle{};
    std::vector<UsageStat> rows{};

    static UsageSection decode(const Decoder& d);
    nlohmann::json toJSON() const;

    friend bool operator==(const UsageSection&, const UsageSection&) = default;
};

}  // namespace tallyglass
