#pragma once

#include "model/Date.h"
#include "model/Decoder.h"

#include <optional>
#include <string>
#include <vector>

namespace tallyglass {

// The usage body's "seven_day_breakdown": the week's usage split by product. Unlike the
// other blocks its rows are required; a breakdown without them fails the usage body.
struct ClaudeProductBreakdown {
    struct Row {
        std::string key;
        std::string displayName;
        // The product's share of the week's usage, in percent.
        double percent = 0;

        static Row decode(const Decoder& d);
    };

    std::optional<Date> asOf;
    std::vector<Row> rows;

    static ClaudeProductBreakdown decode(const Decoder& d);
};

}  // namespace tallyglass
