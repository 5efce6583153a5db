#pragma once

#include "model/Decoder.h"

#include <optional>
#include <string>

namespace tallyglass {

// The signed-in Cursor user (api/auth/me).
struct CursorMe {
    // The user identifier, sent as the `user` query item of the per-model request. A body
    // without it does not decode, which fails the refresh: nothing else can be asked
    // without knowing who is signed in.
    std::string sub;
    std::optional<std::string> email;
    std::optional<std::string> name;
    std::optional<bool> emailVerified;

    static CursorMe decode(const Decoder& d);
};

}  // namespace tallyglass
