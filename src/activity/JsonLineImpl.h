#pragma once

// Only for the readers' sources: simdjson's header is large, so nothing else sees it.
#include "activity/JsonLine.h"

#include <simdjson.h>

#include <cstdint>

namespace tallyglass {

static_assert(simdjson::SIMDJSON_PADDING <= lineReadPadding, "log lines carry too little padding for the parser");

struct JsonLineParser::Impl {
    simdjson::ondemand::parser parser;

    simdjson::simdjson_result<simdjson::ondemand::document> iterate(std::string_view line) {
        return parser.iterate(line.data(), line.size(), line.size() + lineReadPadding);
    }
};

// A count that may be missing, null or of the wrong type: 0 then, never an error, and
// never negative (a damaged log must not subtract from the totals).
inline std::int64_t countOf(simdjson::ondemand::value value) {
    std::int64_t n = 0;
    if (value.get_int64().get(n) != simdjson::SUCCESS) {
        double d = 0;
        if (value.get_double().get(d) != simdjson::SUCCESS) return 0;
        n = d > 9e15 ? 0 : static_cast<std::int64_t>(d);
    }
    return n < 0 ? 0 : n;
}

}  // namespace tallyglass
