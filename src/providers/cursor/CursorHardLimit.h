#pragma once

#include "model/Decoder.h"

#include <optional>

namespace tallyglass {

// The account's spending limit (api/dashboard/get-hard-limit), in dollars.
struct CursorHardLimit {
    std::optional<double> hardLimit;
    std::optional<double> hardLimitPerUser;
    // Usage-based billing is not allowed for the account, so no limit applies.
    std::optional<bool> noUsageBasedAllowed;

    static CursorHardLimit decode(const Decoder& d);
};

}  // namespace tallyglass
