#include "providers/cursor/CursorUsage.h"

#include "net/DecodingStyle.h"

namespace tallyglass {

CursorUsage::ModelUsage CursorUsage::ModelUsage::decode(const Decoder& d) {
    ModelUsage usage;
    usage.numRequests = d.optional<int64_t>("numRequests");
    usage.numRequestsTotal = d.optional<int64_t>("numRequestsTotal");
    usage.numTokens = d.optional<int64_t>("numTokens");
    usage.maxRequestUsage = d.optional<int64_t>("maxRequestUsage");
    usage.maxTokenUsage = d.optional<int64_t>("maxTokenUsage");
    return usage;
}

CursorUsage CursorUsage::decode(const Decoder& d) {
    CursorUsage usage;
    // Read as text and parsed here rather than by the decoder's date rule, so an
    // unfamiliar date form costs only the date, not the request counts.
    if (const auto text = d.optional<std::string>("startOfMonth")) {
        usage.startOfMonth = DecodingStyle::parseISO(*text);
    }
    if (auto gpt4 = d.optional<ModelUsage>("gpt-4")) usage.models.emplace("gpt-4", *gpt4);
    return usage;
}

}  // namespace tallyglass
