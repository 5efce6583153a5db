/*
 * Decodes the resets answer from the outside in. The response reads the optional "cedar_ember"
 * block, and the block reads its optional grant list. Each grant requires id, label and
 * resets_left, while ends_at and usable_now may be absent.
 */
#include "providers/claude/ClaudeResetResponse.h"

namespace tallyglass {

ClaudeResetResponse::Resets::Grant ClaudeResetResponse::Resets::Grant::decode(const Decoder& d) {
    Grant grant;
    grant.id = d.required<std::string>("id");
    grant.label = d.required<std::string>("label");
    grant.resetsLeft = d.required<int64_t>("resets_left");
    grant.endsAt = d.optional<Date>("ends_at");
    grant.usableNow = d.optional<bool>("usable_now");
    return grant;
}

ClaudeResetResponse::Resets ClaudeResetResponse::Resets::decode(const Decoder& d) {
    Resets resets;
    resets.grants = d.optional<std::vector<Grant>>("grants");
    return resets;
}

ClaudeResetResponse ClaudeResetResponse::decode(const Decoder& d) {
    ClaudeResetResponse response;
    response.resets = d.optional<Resets>("cedar_ember");
    return response;
}

}  // namespace tallyglass
