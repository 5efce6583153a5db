#pragma once

#include "model/Decoder.h"
#include "net/LenientDate.h"

#include <optional>
#include <string>

namespace tallyglass {

// The ChatGPT web session ("api/auth/session"): the access token the backend accepts
// as a bearer, and when the session itself ends.
struct OpenAISession {
    std::optional<std::string> accessToken;
    std::optional<LenientDate> expires;

    static OpenAISession decode(const Decoder& d);
};

}  // namespace tallyglass
