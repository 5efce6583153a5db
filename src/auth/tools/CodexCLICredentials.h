#pragma once

#include "auth/tools/ToolCredential.h"
#include "auth/tools/ToolEnvironment.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace tallyglass {

// The Codex CLI's sign-in: $CODEX_HOME/auth.json, else ~/.codex/auth.json, with
// auth_mode ("chatgpt" or "apikey"), OPENAI_API_KEY, tokens {id_token, access_token,
// refresh_token, account_id} and last_refresh. The access token is a JWT: its `exp` is the
// expiry and its "https://api.openai.com/auth" claim names the account and the plan.
class CodexCLICredentials {
public:
    // $CODEX_HOME, else ~/.codex: where auth.json and the sessions folder live.
    static std::filesystem::path folder(const ToolEnvironment& environment);

    // None when nothing is there; otherwise the sign-in or why it cannot be used (the
    // expiry is judged by the caller: ToolExpiry).
    static std::optional<ToolCredential> read(const std::filesystem::path& file, const std::string& place);

    // The sign-in in auth.json's form, wherever it was kept (`place` names it).
    static ToolCredential fromDocument(const nlohmann::json& document, const std::string& place);
};

}  // namespace tallyglass
