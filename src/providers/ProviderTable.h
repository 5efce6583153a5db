#pragma once

#include "model/ProviderID.h"
#include "providers/UsageProviderBox.h"

#include <map>
#include <memory>
#include <string>

namespace tallyglass {

// Where each adapter sends its requests. The program always uses the real origins;
// tests point them at loopback servers.
struct ProviderOrigins {
    std::string claude = std::string(origins::claude);
    std::string copilotAPI = std::string(origins::githubAPI);
    std::string cursor = std::string(origins::cursor);
    std::string chatgpt = std::string(origins::chatgpt);
};

using ProviderTable = std::map<ProviderID, std::shared_ptr<const UsageProviderBox>>;

// One adapter per service, built in the order claude, copilot, cursor, openai. The
// adapters are stateless and shared by every refresh, including concurrent ones.
ProviderTable makeProviderTable(const ProviderOrigins& origins = {});

}  // namespace tallyglass
