#include "model/UsageHistory.h"

#include "model/Decoder.h"
#include "model/DecodingError.h"

#include <algorithm>
#include <cmath>

namespace tallyglass {
namespace {

// The stored form, read with the same strictness as any other record: a point missing
// its date or fraction, or a value of the wrong type, makes the whole entry unreadable.
struct StoredSample {
    Date date;
    double fraction = 0;

    static StoredSample decode(const Decoder& d) {
        return {.date = d.required<Date>("date"), .fraction = d.required<double>("fraction")};
    }
};

struct StoredHistory {
    std::map<std::string, std::vector<StoredSample>> series;

    static StoredHistory decode(const Decoder& d) {
        return {.series = d.required<std::map<std::string, std::vector<StoredSample>>>("series")};
    }
};

void prune(std::vector<UsageSample>& points, Date now) {
    const Date oldestKept = now.addingTimeInterval(-UsageHistory::maximumAge);
    std::erase_if(points, [&](const UsageSample& point) { return !(point.date >= oldestKept); });
    if (points.size() > UsageHistory::maximumLength) {
        points.erase(points.begin(),
                     points.end() - std::ptrdiff_t(UsageHistory::maximumLength));
    }
}

}  // namespace

std::string UsageHistory::seriesKey(ProviderID provider, std::string_view label) {
    std::string key(rawValue(provider));
    key += '|';
    key += label;
    return key;
}

void UsageHistory::record(const ProviderSnapshot& snapshot, Date now) {
    // JSON has no NaN or infinity: such a point would be written as null and make the
    // whole stored history unreadable at the next launch, so it is never recorded.
    if (!std::isfinite(snapshot.fetchedAt.timeIntervalSinceReferenceDate)) return;
    for (const QuotaWindow& window : snapshot.windows) {
        if (!window.usedFraction || !std::isfinite(*window.usedFraction)) continue;
        std::vector<UsageSample>& points = series[seriesKey(snapshot.provider, window.label)];
        // Also refuses a fetch time before the last point (a clock set back), which
        // keeps every series in date order.
        if (!points.empty() && snapshot.fetchedAt.timeIntervalSince(points.back().date) < minimumSpacing) {
            continue;
        }
        points.push_back({.date = snapshot.fetchedAt, .fraction = *window.usedFraction});
        prune(points, now);
    }
}

const std::vector<UsageSample>& UsageHistory::samples(ProviderID provider,
                                                      std::string_view label) const {
    static const std::vector<UsageSample> none;
    const auto found = series.find(seriesKey(provider, label));
    return found == series.end() ? none : found->second;
}

std::optional<double> UsageHistory::burnRatePerHour(ProviderID provider,
                                                    std::string_view label) const {
    const std::vector<UsageSample>& points = samples(provider, label);
    if (points.size() < 3) return std::nullopt;
    const double hours = points.back().date.timeIntervalSince(points.front().date) / 3600;
    if (!(hours >= 0.25)) return std::nullopt;
    return (points.back().fraction - points.front().fraction) / hours;
}

void UsageHistory::clear(ProviderID provider) {
    const std::string prefix = std::string(rawValue(provider)) + "|";
    std::erase_if(series, [&](const auto& entry) { return entry.first.starts_with(prefix); });
}

nlohmann::json UsageHistory::toJSON() const {
    nlohmann::json stored = nlohmann::json::object();
    for (const auto& [key, points] : series) {
        nlohmann::json list = nlohmann::json::array();
        for (const UsageSample& point : points) {
            list.push_back({{"date", point.date.timeIntervalSinceReferenceDate},
                            {"fraction", point.fraction}});
        }
        stored[key] = std::move(list);
    }
    return {{"series", std::move(stored)}};
}

UsageHistory UsageHistory::fromJSON(const nlohmann::json& value) {
    try {
        const DecoderOptions options;
        const StoredHistory stored = Decoder(value, options).decode<StoredHistory>();
        UsageHistory history;
        for (const auto& [key, points] : stored.series) {
            std::vector<UsageSample>& target = history.series[key];
            target.reserve(points.size());
            for (const StoredSample& point : points) {
                target.push_back({.date = point.date, .fraction = point.fraction});
            }
        }
        return history;
    } catch (const DecodingError&) {
        return {};
    }
}

}  // namespace tallyglass
