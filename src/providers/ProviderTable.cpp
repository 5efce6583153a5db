#include "providers/ProviderTable.h"

#include "providers/claude/ClaudeProvider.h"
#include "providers/copilot/CopilotProvider.h"
#include "providers/cursor/CursorProvider.h"
#include "providers/openai/OpenAIProvider.h"

namespace tallyglass {

ProviderTable makeProviderTable(const ProviderOrigins& origins) {
    ProviderTable table;
    table.emplace(ProviderID::claude, std::make_shared<const ClaudeProvider>(origins.claude));
    table.emplace(ProviderID::copilot, std::make_shared<const CopilotProvider>(origins.copilotAPI));
    table.emplace(ProviderID::cursor, std::make_shared<const CursorProvider>(origins.cursor));
    table.emplace(ProviderID::openai, std::make_shared<const OpenAIProvider>(origins.chatgpt));
    return table;
}

}  // namespace tallyglass
