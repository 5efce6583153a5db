#pragma once

#include "model/Date.h"
#include "model/ProviderID.h"
#include "model/ProviderSnapshot.h"
#include "model/UsageSample.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallyglass {

// A short trail of every quota window's used fraction, for trend lines and run-out
// projections. A plain value: the owner decides when to load and save its JSON form.
struct UsageHistory {
    // Series key ("claude|Weekly") -> points, oldest first.
    std::map<std::string, std::vector<UsageSample>> series;
    // Service ("claude") -> when its series were last cleared (a disconnect). Points of
    // that service dated up to then never come back through a merge, so a process that
    // loaded the history before another one cleared it cannot restore them.
    std::map<std::string, Date> cleared;

    // Points closer together than this add nothing to a trend and only grow the entry.
    static constexpr double minimumSpacing = 120;
    static constexpr double maximumAge = 604'800;  // seven days
    // How far ahead of the clock a point may be dated (clocks of two processes, or a
    // file's time rounded up). A point further ahead is from a wrong clock or a line
    // dated years ahead: kept, it would refuse every later point as "too close".
    static constexpr double maximumLead = 60;
    static constexpr std::size_t maximumLength = 240;
    // Across all services; the series whose newest point is oldest are dropped first.
    static constexpr std::size_t maximumSeriesCount = 64;

    // Adds one point per window that has a used fraction, stamped with the snapshot's
    // fetchedAt, then prunes; `now` decides what is too old and too far ahead. A
    // snapshot dated more than `maximumLead` ahead of `now` adds nothing, and points
    // already stored that far ahead are dropped first.
    void record(const ProviderSnapshot& snapshot, Date now);
    // Adds every point of `other` that this history lacks (same series, other date), so
    // two processes that each recorded a point keep both, and takes the later clearing
    // time of each service from either side, dropping the points it covers. No pruning.
    void merge(const UsageHistory& other);
    // Drops points older than the maximum age, dated more than `maximumLead` ahead of
    // `now` and beyond the maximum length, series left without points, and the least
    // recently seen series beyond the maximum count. A clearing dated ahead is moved
    // back to `now`.
    void prune(Date now);
    // The series of one window; an empty list when there is none.
    const std::vector<UsageSample>& samples(ProviderID provider, std::string_view label) const;
    // Change of the used fraction per hour from the first to the last point; absent with
    // fewer than three points or when they span less than a quarter of an hour.
    std::optional<double> burnRatePerHour(ProviderID provider, std::string_view label) const;
    // Removes every series of the service and remembers that it was cleared at `at`.
    void clear(ProviderID provider, Date at);

    // {"series": {"claude|Weekly": [{"date": <seconds since 2001>, "fraction": x}]},
    //  "cleared": {"claude": <seconds since 2001>}}
    nlohmann::json toJSON() const;
    // A point that does not decode (no date, a fraction that is no number) is left out
    // alone, as is a clearing that is no number or names no watched service; anything
    // else that does not have that form gives an empty history. No pruning.
    static UsageHistory fromJSON(const nlohmann::json& value);

    static std::string seriesKey(ProviderID provider, std::string_view label);

    friend bool operator==(const UsageHistory&, const UsageHistory&) = default;
};

}  // namespace tallyglass
