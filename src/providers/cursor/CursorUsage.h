#pragma once

#include "model/Date.h"
#include "model/Decoder.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tallyglass {

// The older per-model request counts (api/usage?user=...). Only the "gpt-4" entry, the
// one that carries the plan's included requests, is kept.
struct CursorUsage {
    struct ModelUsage {
        std::optional<int64_t> numRequests;       // requests used this cycle
        std::optional<int64_t> numRequestsTotal;  // not used
        std::optional<int64_t> numTokens;         // tokens processed
        std::optional<int64_t> maxRequestUsage;   // the included request allowance
        std::optional<int64_t> maxTokenUsage;     // not used

        static ModelUsage decode(const Decoder& d);
    };

    // A "startOfMonth" text that is not a recognised date leaves this absent; the rest of
    // the body still counts.
    std::optional<Date> startOfMonth;
    // At most one entry, under "gpt-4".
    std::map<std::string, ModelUsage> models;

    static CursorUsage decode(const Decoder& d);
};

}  // namespace tallyglass
