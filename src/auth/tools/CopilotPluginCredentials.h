#pragma once

#include "auth/tools/ToolCredential.h"
#include "auth/tools/ToolEnvironment.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tallyglass {

// GitHub Copilot's editor plug-ins: ~/.config/github-copilot/apps.json
// ({"github.com:<app id>": {"user", "oauth_token", "githubAppId"}}) or the older
// hosts.json ({"github.com": {"user", "oauth_token"}}). Only github.com entries count.
class CopilotPluginCredentials {
public:
    static std::filesystem::path folder(const ToolEnvironment& environment);

    // The github.com sign-ins in one of the two files; nothing when it is missing, one
    // unusable entry saying why when it cannot be read.
    static std::vector<ToolCredential> read(const std::filesystem::path& file, const std::string& place);
};

}  // namespace tallyglass
