#include "auth/SessionCookieNames.h"

#include <algorithm>
#include <array>

namespace tallyglass::SessionCookieNames {
namespace {

constexpr std::array<std::string_view, 1> claudeNames{"sessionKey"};
constexpr std::array<std::string_view, 1> cursorNames{"WorkosCursorSessionToken"};
constexpr std::array<std::string_view, 1> openAINames{"__Secure-next-auth.session-token"};

bool isChunkOf(std::string_view name, std::string_view base) {
    if (!name.starts_with(base) || name.size() < base.size() + 2 || name[base.size()] != '.')
        return false;
    const std::string_view index = name.substr(base.size() + 1);
    return std::all_of(index.begin(), index.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::span<const std::string_view> names(ProviderID provider) {
    switch (provider) {
        case ProviderID::claude: return claudeNames;
        case ProviderID::cursor: return cursorNames;
        case ProviderID::openai: return openAINames;
        case ProviderID::copilot: return {};
    }
    return {};
}

bool isSessionCookie(ProviderID provider, std::string_view name) {
    const auto all = names(provider);
    return std::any_of(all.begin(), all.end(), [&](std::string_view base) {
        return name == base || isChunkOf(name, base);
    });
}

}  // namespace tallyglass::SessionCookieNames
