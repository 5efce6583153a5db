/*
 * Reads the signed-in user's body: `sub` is required, while email, name and verification stay
 * absent when missing.
 */
#include "providers/cursor/CursorMe.h"

namespace tallyglass {

CursorMe CursorMe::decode(const Decoder& d) {
    CursorMe me;
    me.sub = d.required<std::string>("sub");
    me.email = d.optional<std::string>("email");
    me.name = d.optional<std::string>("name");
    me.emailVerified = d.optional<bool>("email_verified");
    return me;
}

}  // namespace tallyglass
