#include "providers/claude/ClaudeProductBreakdown.h"

namespace tallyglass {

ClaudeProductBreakdown::Row ClaudeProductBreakdown::Row::decode(const Decoder& d) {
    Row row;
    row.key = d.required<std::string>("key");
    row.displayName = d.required<std::string>("display_name");
    row.percent = d.required<double>("percent");
    return row;
}

ClaudeProductBreakdown ClaudeProductBreakdown::decode(const Decoder& d) {
    ClaudeProductBreakdown breakdown;
    breakdown.asOf = d.optional<Date>("as_of");
    breakdown.rows = d.required<std::vector<Row>>("rows");
    return breakdown;
}

}  // namespace tallyglass
