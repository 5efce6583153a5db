#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tallyglass {

// The watched services. Iteration order (allProviderIDs) is fixed: refreshes fan out
// and statuses are created in this order.
enum class ProviderID { claude, copilot, cursor, openai };

inline constexpr std::array<ProviderID, 4> allProviderIDs{ProviderID::claude, ProviderID::copilot, ProviderID::cursor,
                                                          ProviderID::openai};

// "claude", "copilot", "cursor", "openai": the identity in storage keys and file names.
std::string_view rawValue(ProviderID id);
std::optional<ProviderID> providerIDFromRawValue(std::string_view raw);

// The name used in every user-facing text about the service.
std::string_view displayName(ProviderID id);
// The maker's name shown on the provider card.
std::string_view vendorName(ProviderID id);
// The service's own usage page.
std::string dashboardURL(ProviderID id);

// Web origins of the services (scheme and host, no trailing slash).
namespace origins {
inline constexpr std::string_view claude = "https://claude.ai";
inline constexpr std::string_view chatgpt = "https://chatgpt.com";
inline constexpr std::string_view cursor = "https://cursor.com";
inline constexpr std::string_view githubWeb = "https://github.com";
inline constexpr std::string_view githubAPI = "https://api.github.com";
// Where Claude Code's sign-in reads Claude's usage.
inline constexpr std::string_view anthropicAPI = "https://api.anthropic.com";
}  // namespace origins

}  // namespace tallyglass
