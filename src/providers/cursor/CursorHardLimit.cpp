/*
 * Copies the spending-limit body's three optional fields into a CursorHardLimit for the provider's
 * usage-based spend window.
 */
#include "providers/cursor/CursorHardLimit.h"

namespace tallyglass {

CursorHardLimit CursorHardLimit::decode(const Decoder& d) {
    CursorHardLimit limit;
    limit.hardLimit = d.optional<double>("hardLimit");
    limit.hardLimitPerUser = d.optional<double>("hardLimitPerUser");
    limit.noUsageBasedAllowed = d.optional<bool>("noUsageBasedAllowed");
    return limit;
}

}  // namespace tallyglass
