/*
 * Decodes the session answer's access token and expiry, both optional.
 */
#include "providers/openai/OpenAISession.h"

namespace tallyglass {

OpenAISession OpenAISession::decode(const Decoder& d) {
    OpenAISession session;
    session.accessToken = d.optional<std::string>("accessToken");
    session.expires = d.optional<LenientDate>("expires");
    return session;
}

}  // namespace tallyglass
