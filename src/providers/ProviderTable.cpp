/*
 * Builds one adapter per service and decides where each one sends its requests. ProviderOrigins
 * keeps optional per-service origin overrides and falls back to the traits table.
 * makeProviderTable asks it for each adapter's origins, and connectSessionClearing links a cookie
 * store's session-cleared notice to the matching adapter.
 */
#include "providers/ProviderTable.h"

#include "auth/CookieStore.h"
#include "model/ProviderTraits.h"
#include "providers/claude/ClaudeProvider.h"
#include "providers/copilot/CopilotProvider.h"
#include "providers/cursor/CursorProvider.h"
#include "providers/openai/OpenAIProvider.h"

namespace tallyglass {

ProviderOrigins ProviderOrigins::allAt(const std::string& origin) {
    ProviderOrigins origins;
    for (const ProviderID id : allProviderIDs) {
        // Both maps get the same origin, so tool sign-ins are read from the same server as usage
        // requests.
        origins.overrides[id] = origin;
        origins.toolOverrides[id] = origin;
    }
    return origins;
}

std::string ProviderOrigins::of(ProviderID id) const {
    const auto found = overrides.find(id);
    return found != overrides.end() ? found->second : std::string(traits(id).apiOrigin);
}

std::string ProviderOrigins::toolOf(ProviderID id) const {
    const auto found = toolOverrides.find(id);
    if (found != toolOverrides.end()) return found->second;
    const ProviderTraits& row = traits(id);
    // An empty toolAPIOrigin means the tools use the service's main origin.
    return std::string(row.toolAPIOrigin.empty() ? row.apiOrigin : row.toolAPIOrigin);
}

ProviderTable makeProviderTable(std::shared_ptr<HTTPSession> session, const ProviderOrigins& origins) {
    ProviderTable table;
    // Only the Claude adapter takes a second, tool origin.
    table.emplace(ProviderID::claude, std::make_shared<const ClaudeProvider>(session, origins.of(ProviderID::claude),
                                                                             origins.toolOf(ProviderID::claude)));
    table.emplace(ProviderID::copilot,
                  std::make_shared<const CopilotProvider>(session, origins.of(ProviderID::copilot)));
    table.emplace(ProviderID::cursor, std::make_shared<const CursorProvider>(session, origins.of(ProviderID::cursor)));
    table.emplace(ProviderID::openai, std::make_shared<const OpenAIProvider>(session, origins.of(ProviderID::openai)));
    return table;
}

void connectSessionClearing(CookieStore& cookies, const ProviderTable& providers) {
    // The table is captured by copy, so the observer holds its own shared pointers and keeps the
    // adapters alive after the caller's table is gone. An ID with no entry, or with a null
    // adapter, is ignored.
    cookies.addSessionClearedObserver([providers](ProviderID provider) {
        const auto adapter = providers.find(provider);
        if (adapter != providers.end() && adapter->second) adapter->second->sessionCleared();
    });
}

}  // namespace tallyglass
