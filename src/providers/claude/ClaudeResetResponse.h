#pragma once

#include "model/Date.h"
#include "model/Decoder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tallyglass {

// Body of the usage-limit resets request. Only the "cedar_ember" block is read; the rest
// of that body is the usage body again and is ignored here.
struct ClaudeResetResponse {
    struct Resets {
        // One granted reset of the usage limits. id, label and resetsLeft are required:
        // a grant without them fails the whole body.
        struct Grant {
            std::string id;
            std::string label;
            int64_t resetsLeft = 0;
            std::optional<Date> endsAt;
            std::optional<bool> usableNow;

            static Grant decode(const Decoder& d);
        };

        std::optional<std::vector<Grant>> grants;

        static Resets decode(const Decoder& d);
    };

    std::optional<Resets> resets;

    static ClaudeResetResponse decode(const Decoder& d);
};

}  // namespace tallyglass
