#include "model/UsageHistory.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace tallyglass {
namespace {

// Points a process added since it last looked at the stored copy, and the stored copy
// itself, are combined point by point: the date is a point's identity.
void mergePoints(std::vector<UsageSample>& into, const std::vector<UsageSample>& from) {
    into.insert(into.end(), from.begin(), from.end());
    std::stable_sort(into.begin(), into.end(),
                     [](const UsageSample& a, const UsageSample& b) { return a.date < b.date; });
    into.erase(std::unique(into.begin(), into.end(),
                           [](const UsageSample& a, const UsageSample& b) { return a.date == b.date; }),
               into.end());
}

std::optional<UsageSample> storedSample(const nlohmann::json& point) {
    if (!point.is_object()) return std::nullopt;
    const auto date = point.find("date");
    const auto fraction = point.find("fraction");
    if (date == point.end() || fraction == point.end() || !date->is_number() || !fraction->is_number()) {
        return std::nullopt;
    }
    const double seconds = date->get<double>();
    const double used = fraction->get<double>();
    if (!std::isfinite(seconds) || !std::isfinite(used)) return std::nullopt;
    return UsageSample{.date = Date{seconds}, .fraction = used};
}

std::string_view serviceOf(std::string_view seriesKey) { return seriesKey.substr(0, seriesKey.find('|')); }

// A service cleared twice keeps the later time: it covers the earlier one.
void noteClearing(std::map<std::string, Date>& cleared, const std::string& service, Date at) {
    const auto [mark, added] = cleared.try_emplace(service, at);
    if (!added && mark->second < at) mark->second = at;
}

}  // namespace

std::string UsageHistory::seriesKey(ProviderID provider, std::string_view label) {
    std::string key(rawValue(provider));
    key += '|';
    key += label;
    return key;
}

void UsageHistory::record(const ProviderSnapshot& snapshot, Date now) {
    // JSON has no NaN or infinity: such a point would be written as null and dropped at
    // the next launch, so it is never recorded.
    if (!std::isfinite(snapshot.fetchedAt.timeIntervalSinceReferenceDate)) return;
    // A stored point from the future would refuse this one and every later one.
    prune(now);
    if (snapshot.fetchedAt.timeIntervalSince(now) > maximumLead) return;
    for (const QuotaWindow& window : snapshot.windows) {
        if (!window.usedFraction || !std::isfinite(*window.usedFraction)) continue;
        std::vector<UsageSample>& points = series[seriesKey(snapshot.provider, window.label)];
        // Also refuses a fetch time before the last point (a clock set back), which
        // keeps every series in date order.
        if (!points.empty() && snapshot.fetchedAt.timeIntervalSince(points.back().date) < minimumSpacing) {
            continue;
        }
        points.push_back({.date = snapshot.fetchedAt, .fraction = *window.usedFraction});
    }
    prune(now);
}

void UsageHistory::merge(const UsageHistory& other) {
    for (const auto& [service, at] : other.cleared) noteClearing(cleared, service, at);
    for (const auto& [key, points] : other.series) mergePoints(series[key], points);
    if (cleared.empty()) return;
    for (auto& [key, points] : series) {
        const auto mark = cleared.find(std::string(serviceOf(key)));
        if (mark == cleared.end()) continue;
        std::erase_if(points, [&](const UsageSample& point) { return !(point.date > mark->second); });
    }
    std::erase_if(series, [](const auto& entry) { return entry.second.empty(); });
}

void UsageHistory::prune(Date now) {
    const Date oldestKept = now.addingTimeInterval(-maximumAge);
    const Date newestKept = now.addingTimeInterval(maximumLead);
    for (auto& [key, points] : series) {
        std::erase_if(points, [&](const UsageSample& point) {
            return !(point.date >= oldestKept) || !(point.date <= newestKept);
        });
        if (points.size() > maximumLength) {
            points.erase(points.begin(), points.end() - std::ptrdiff_t(maximumLength));
        }
    }
    // A window that stopped showing up (or a label that changes every time) leaves a
    // series nobody adds to; once its last point is too old, the series itself goes.
    std::erase_if(series, [](const auto& entry) { return entry.second.empty(); });
    // A clearing older than the oldest point kept can no longer cover anything. One
    // dated ahead (a wrong clock) would hide every point until then: it covers up to now.
    std::erase_if(cleared, [&](const auto& entry) { return !(entry.second >= oldestKept); });
    for (auto& [service, at] : cleared) {
        if (at > now) at = now;
    }
    if (series.size() <= maximumSeriesCount) return;
    // Labels that change on every refresh start a new series each time: the ones seen
    // longest ago go first, so the file stays bounded even within the age limit.
    std::vector<std::pair<Date, std::string>> byLastSeen;
    for (const auto& [key, points] : series) byLastSeen.emplace_back(points.back().date, key);
    std::sort(byLastSeen.begin(), byLastSeen.end());
    for (std::size_t i = 0; i + maximumSeriesCount < byLastSeen.size(); ++i) series.erase(byLastSeen[i].second);
}

const std::vector<UsageSample>& UsageHistory::samples(ProviderID provider, std::string_view label) const {
    static const std::vector<UsageSample> none;
    const auto found = series.find(seriesKey(provider, label));
    return found == series.end() ? none : found->second;
}

std::optional<double> UsageHistory::burnRatePerHour(ProviderID provider, std::string_view label) const {
    const std::vector<UsageSample>& points = samples(provider, label);
    if (points.size() < 3) return std::nullopt;
    const double hours = points.back().date.timeIntervalSince(points.front().date) / 3600;
    if (!(hours >= 0.25)) return std::nullopt;
    return (points.back().fraction - points.front().fraction) / hours;
}

void UsageHistory::clear(ProviderID provider, Date at) {
    const std::string service(rawValue(provider));
    std::erase_if(series, [&](const auto& entry) { return serviceOf(entry.first) == service; });
    noteClearing(cleared, service, at);
}

nlohmann::json UsageHistory::toJSON() const {
    nlohmann::json stored = nlohmann::json::object();
    for (const auto& [key, points] : series) {
        nlohmann::json list = nlohmann::json::array();
        for (const UsageSample& point : points) {
            list.push_back({{"date", point.date.timeIntervalSinceReferenceDate}, {"fraction", point.fraction}});
        }
        stored[key] = std::move(list);
    }
    nlohmann::json marks = nlohmann::json::object();
    for (const auto& [service, at] : cleared) marks[service] = at.timeIntervalSinceReferenceDate;
    nlohmann::json value{{"series", std::move(stored)}};
    if (!cleared.empty()) value["cleared"] = std::move(marks);
    return value;
}

UsageHistory UsageHistory::fromJSON(const nlohmann::json& value) {
    // Read point by point: one damaged sample costs that sample, not the whole trail.
    UsageHistory history;
    if (!value.is_object()) return history;
    const auto stored = value.find("series");
    if (stored == value.end() || !stored->is_object()) return history;
    for (const auto& [key, points] : stored->items()) {
        if (!points.is_array()) continue;
        std::vector<UsageSample> kept;
        kept.reserve(points.size());
        for (const nlohmann::json& point : points) {
            if (const std::optional<UsageSample> sample = storedSample(point)) kept.push_back(*sample);
        }
        if (kept.empty()) continue;
        // A hand-edited or merged entry may be out of order; series are kept in date order.
        mergePoints(history.series[key], kept);
    }
    if (const auto marks = value.find("cleared"); marks != value.end() && marks->is_object()) {
        for (const auto& [service, at] : marks->items()) {
            // Only the watched services: the entry stays as small as the list of them.
            if (!providerIDFromRawValue(service) || !at.is_number() || !std::isfinite(at.get<double>())) continue;
            history.cleared[service] = Date{at.get<double>()};
        }
    }
    return history;
}

}  // namespace tallyglass
