#pragma once

#include "model/Date.h"
#include "model/Decoder.h"
#include "model/ProviderCapability.h"
#include "model/ProviderID.h"
#include "model/QuotaWindow.h"
#include "model/UsageSection.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallyglass {

template <>
struct Decodable<ProviderID> {
    static ProviderID decode(const Decoder& d);
};

// The normalised usage picture of one service at one moment.
struct ProviderSnapshot {
    ProviderID provider = ProviderID::claude;
    std::optional<std::string> plan{};
    std::optional<std::string> accountLabel{};
    std::optional<Date> cycleStart{};
    std::optional<Date> cycleEnd{};
    std::vector<QuotaWindow> windows{};
    Date fetchedAt{};
    std::vector<ProviderCapability> capabilities{};
    std::vector<std::string> notes{};
    std::optional<std::vector<UsageSection>> usageDetails{};

    // The limited window with the largest used fraction; the first wins a tie.
    const QuotaWindow* mostConstrainedWindow() const;

    // The one JSON form: field names as written, enumerations as raw strings, dates as
    // seconds since 2001-01-01T00:00:00Z, absent optionals left out.
    static ProviderSnapshot decode(const Decoder& d);
    nlohmann::json toJSON() const;
    // Reads one snapshot; unreadable text or a missing required field gives none.
    static std::optional<ProviderSnapshot> fromJSONText(std::string_view text);
    std::string toJSONText() const;
    // A JSON array of snapshots (the preview renderer's snapshot file). One unreadable
    // element makes the whole array unreadable.
    static std::optional<std::vector<ProviderSnapshot>> arrayFromJSONText(std::string_view text);
    static std::string arrayToJSONText(const std::vector<ProviderSnapshot>& snapshots);

    friend bool operator==(const ProviderSnapshot&, const ProviderSnapshot&) = default;
};

}  // namespace tallyglass
