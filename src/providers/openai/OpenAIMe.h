#pragma once

#include "model/Decoder.h"
#include "net/LenientDate.h"

#include <optional>
#include <string>

namespace tallyglass {

// The signed-in ChatGPT user ("backend-api/me"). Without a session the service still
// answers, with a placeholder user; isAnonymous tells the two apart.
struct OpenAIMe {
    std::optional<std::string> id;
    std::optional<std::string> email;
    std::optional<std::string> name;
    std::optional<std::string> object;
    std::optional<std::string> country;
    std::optional<std::string> region;
    std::optional<std::string> emailDomainType;
    std::optional<LenientDate> created;

    // No usable id (absent, empty or an anonymous "ua-" id), no e-mail or no object type.
    bool isAnonymous() const;

    static OpenAIMe decode(const Decoder& d);
};

}  // namespace tallyglass
