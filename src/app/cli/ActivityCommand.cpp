#include "app/cli/ActivityCommand.h"

#include "activity/ActivityReport.h"
#include "activity/ActivityScanner.h"
#include "activity/LogTime.h"

#include <ctime>

namespace tallyglass {

int runActivity(const CommandLineOptions& options, std::ostream& out, std::ostream& err) {
    const auto& asked = options.activity;
    const int today = localDay(static_cast<std::int64_t>(std::time(nullptr)));
    // The option table checked all three when it read them.
    const int fromDay = parseActivitySince(asked.since, today).value_or(today);
    const ActivityGrouping grouping = activityGroupingNamed(asked.by).value_or(ActivityGrouping::day);
    const std::optional<ActivityTool> tool = asked.tool.empty() ? std::nullopt : activityToolNamed(asked.tool);

    const auto file = ActivityIndex::defaultFile();
    try {
        bool announced = false;
        const auto progress = [&](const ActivityScanner::Progress& p) {
            // Only a first scan of a large folder takes long enough to be worth a word.
            if (p.bytesTotal < (256 << 20) || p.bytesDone >= p.bytesTotal) return;
            if (!announced) err << "tallyglass: reading " << p.bytesTotal / (1 << 20) << " MB of session logs";
            announced = true;
            err << '.' << std::flush;
        };
        const auto outcome = refreshActivityIndex(file, ActivitySources::fromEnvironment(), {}, progress);
        if (announced) err << '\n';
        if (outcome.longLines > 0)
            err << "tallyglass: " << outcome.longLines << " log line(s) longer than 8 MB were passed over\n";
        ActivityIndex index(file);
        const PriceTable prices = PriceTable::load(PriceTable::defaultUserFile());
        if (!prices.problem().empty()) err << "tallyglass: " << prices.problem() << '\n';
        const auto report = ActivityReport::build(index, prices, fromDay, grouping, tool);
        switch (asked.format) {
            case CommandLineOptions::Activity::Format::table:
                if (report.rows.empty()) {
                    out << "No token use found in the Claude Code or Codex CLI session logs since "
                        << formatDay(fromDay) << ".\n";
                } else {
                    out << activityTable(report);
                }
                break;
            case CommandLineOptions::Activity::Format::json: out << activityJSON(report); break;
            case CommandLineOptions::Activity::Format::csv: out << activityCSV(report); break;
        }
    } catch (const ActivityIndexError& error) {
        err << "tallyglass: " << error.what() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace tallyglass
