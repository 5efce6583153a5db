/*
 * Decodes the "me" answer field by field into optional values and decides whether it names a real
 * signed-in user or a placeholder.
 */
#include "providers/openai/OpenAIMe.h"

namespace tallyglass {
namespace {

// An empty string counts as absent.
bool isMissing(const std::optional<std::string>& text) { return !text || text->empty(); }

}  // namespace

bool OpenAIMe::isAnonymous() const {
    // Any single missing or empty field, or an id starting with "ua-", makes the user anonymous.
    return isMissing(id) || id->starts_with("ua-") || isMissing(email) || isMissing(object);
}

OpenAIMe OpenAIMe::decode(const Decoder& d) {
    OpenAIMe me;
    me.id = d.optional<std::string>("id");
    me.email = d.optional<std::string>("email");
    me.name = d.optional<std::string>("name");
    me.object = d.optional<std::string>("object");
    me.country = d.optional<std::string>("country");
    me.region = d.optional<std::string>("region");
    me.emailDomainType = d.optional<std::string>("email_domain_type");
    me.created = d.optional<LenientDate>("created");
    return me;
}

}  // namespace tallyglass
