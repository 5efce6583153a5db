#include "model/ProviderID.h"

namespace tallyglass {

std::string_view rawValue(ProviderID id) {
    switch (id) {
    case ProviderID::claude: return "claude";
    case ProviderID::copilot: return "copilot";
    case ProviderID::cursor: return "cursor";
    case ProviderID::openai: return "openai";
    }
    return "claude";
}

std::optional<ProviderID> providerIDFromRawValue(std::string_view raw) {
    for (ProviderID id : allProviderIDs) {
        if (rawValue(id) == raw) return id;
    }
    return std::nullopt;
}

std::string_view displayName(ProviderID id) {
    switch (id) {
    case ProviderID::claude: return "Claude";
    case ProviderID::copilot: return "Copilot";
    case ProviderID::cursor: return "Cursor";
    case ProviderID::openai: return "ChatGPT";
    }
    return "Claude";
}

std::string_view vendorName(ProviderID id) {
    switch (id) {
    case ProviderID::claude: return "Anthropic";
    case ProviderID::copilot: return "GitHub";
    case ProviderID::cursor: return "Cursor";
    case ProviderID::openai: return "OpenAI";
    }
    return "Anthropic";
}

std::string dashboardURL(ProviderID id) {
    switch (id) {
    case ProviderID::claude: return std::string(origins::claude) + "/settings/usage";
    case ProviderID::copilot: return std::string(origins::githubWeb) + "/settings/billing/ai_usage";
    case ProviderID::cursor: return std::string(origins::cursor) + "/dashboard";
    case ProviderID::openai: return std::string(origins::chatgpt) + "/settings/usage";
    }
    return {};
}

}  // namespace tallyglass
