#include "model/ProviderSnapshot.h"

#include "model/ServiceText.h"

#include <cmath>

namespace tallyglass {
namespace {

// Strings come from many places (service answers, keyring errors, user input); one that
// is not valid UTF-8 is written with replacement characters rather than throwing.
std::string dump(const nlohmann::json& json) {
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

ProviderID Decodable<ProviderID>::decode(const Decoder& d) {
    const std::string raw = d.decode<std::string>();
    if (const auto id = providerIDFromRawValue(raw)) return *id;
    d.dataCorrupted("Cannot initialize ProviderID from invalid String value " + raw);
}

const QuotaWindow* ProviderSnapshot::mostConstrainedWindow() const {
    const QuotaWindow* best = nullptr;
    for (const QuotaWindow& window : windows) {
        // A NaN fraction is no measure: it would otherwise win or lose every comparison
        // depending on where it stands.
        if (window.isUnlimited || !window.usedFraction || std::isnan(*window.usedFraction)) {
            continue;
        }
        // Strictly greater, so the earlier window keeps a tie.
        if (best == nullptr || *window.usedFraction > *best->usedFraction) best = &window;
    }
    return best;
}

ProviderSnapshot ProviderSnapshot::decode(const Decoder& d) {
    // A stored snapshot (the cache, a preview file) may come from an older build that let
    // any text through; it is held to the same bounds as a fresh one.
    return ServiceText::bounded({
        .provider = d.required<ProviderID>("provider"),
        .plan = d.optional<std::string>("plan"),
        .accountLabel = d.optional<std::string>("accountLabel"),
        .cycleStart = d.optional<Date>("cycleStart"),
        .cycleEnd = d.optional<Date>("cycleEnd"),
        .windows = d.required<std::vector<QuotaWindow>>("windows"),
        .fetchedAt = d.required<Date>("fetchedAt"),
        .capabilities = d.required<std::vector<ProviderCapability>>("capabilities"),
        .notes = d.required<std::vector<std::string>>("notes"),
        .usageDetails = d.optional<std::vector<UsageSection>>("usageDetails"),
    });
}

nlohmann::json ProviderSnapshot::toJSON() const {
    nlohmann::json json{
        {"provider", rawValue(provider)},
        {"windows", nlohmann::json::array()},
        {"fetchedAt", fetchedAt.timeIntervalSinceReferenceDate},
        {"capabilities", nlohmann::json::array()},
        {"notes", notes},
    };
    if (plan) json["plan"] = *plan;
    if (accountLabel) json["accountLabel"] = *accountLabel;
    if (cycleStart) json["cycleStart"] = cycleStart->timeIntervalSinceReferenceDate;
    if (cycleEnd) json["cycleEnd"] = cycleEnd->timeIntervalSinceReferenceDate;
    for (const QuotaWindow& window : windows) json["windows"].push_back(window.toJSON());
    for (const ProviderCapability& capability : capabilities) {
        json["capabilities"].push_back(capability.toJSON());
    }
    if (usageDetails) {
        nlohmann::json sections = nlohmann::json::array();
        for (const UsageSection& section : *usageDetails) sections.push_back(section.toJSON());
        json["usageDetails"] = std::move(sections);
    }
    return json;
}

std::optional<ProviderSnapshot> ProviderSnapshot::fromJSONText(std::string_view text) {
    try {
        return decodeJSON<ProviderSnapshot>(text);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

std::string ProviderSnapshot::toJSONText() const { return dump(toJSON()); }

std::optional<std::vector<ProviderSnapshot>> ProviderSnapshot::arrayFromJSONText(std::string_view text) {
    try {
        return decodeJSON<std::vector<ProviderSnapshot>>(text);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

std::string ProviderSnapshot::arrayToJSONText(const std::vector<ProviderSnapshot>& snapshots) {
    nlohmann::json array = nlohmann::json::array();
    for (const ProviderSnapshot& snapshot : snapshots) array.push_back(snapshot.toJSON());
    return dump(array);
}

}  // namespace tallyglass
