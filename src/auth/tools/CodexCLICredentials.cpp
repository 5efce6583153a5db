#include "auth/tools/CodexCLICredentials.h"

#include "auth/LocalFile.h"
#include "auth/tools/JWTClaims.h"
#include "auth/tools/ToolReading.h"

namespace tallyglass {
namespace {

constexpr std::string_view authClaim = "https://api.openai.com/auth";

}  // namespace

std::filesystem::path CodexCLICredentials::folder(const ToolEnvironment& environment) {
    return ToolReading::folderFrom(environment, "CODEX_HOME", ".codex");
}

std::optional<ToolCredential> CodexCLICredentials::read(const std::filesystem::path& file, const std::string& place) {
    const LocalFile::JSONReading reading = LocalFile::readJSON(file, LocalFile::smallFileCap, LocalFile::Links::follow);
    if (reading.problem == LocalFile::Problem::missing) return std::nullopt;

    SignInSource source{.provider = ProviderID::openai, .kind = SignInSourceKind::codexCLI, .place = place};
    if (!reading.ok()) return ToolReading::unusable(std::move(source), ToolReading::fileProblem(reading, place));
    return fromDocument(reading.value, place);
}

ToolCredential CodexCLICredentials::fromDocument(const nlohmann::json& document, const std::string& place) {
    SignInSource source{.provider = ProviderID::openai, .kind = SignInSourceKind::codexCLI, .place = place};
    if (!document.is_object()) {
        return ToolReading::unusable(std::move(source), place + " is not in the expected format.");
    }

    const auto mode = ToolReading::text(document, "auth_mode");
    const auto tokens = document.find("tokens");
    const bool hasTokens = tokens != document.end() && tokens->is_object();
    const bool hasAPIKey = ToolReading::text(document, "OPENAI_API_KEY").has_value();
    // Older files have no auth_mode: an API key and no tokens is API-key mode.
    if (mode == "apikey" || (!mode && hasAPIKey && !hasTokens)) {
        return ToolReading::unusable(
            std::move(source), "The Codex CLI is signed in with an API key; API-key mode has no plan limits to show.");
    }
    if (!hasTokens) return ToolReading::unusable(std::move(source), place + " holds no ChatGPT sign-in.");

    // The account and plan the tokens name (the id token also carries the e-mail).
    std::optional<std::string> claimedAccount;
    const auto accessToken = ToolReading::text(*tokens, "access_token");
    if (accessToken) {
        if (const auto claims = JWTClaims::of(*accessToken)) {
            source.expiry = JWTClaims::expiry(*claims);
            if (const auto auth = claims->find(authClaim); auth != claims->end()) {
                source.plan = ToolReading::text(*auth, "chatgpt_plan_type");
                claimedAccount = ToolReading::text(*auth, "chatgpt_account_id");
            }
            source.account = ToolReading::text(*claims, "email");
        }
    }
    if (const auto idToken = ToolReading::text(*tokens, "id_token")) {
        if (const auto claims = JWTClaims::of(*idToken)) {
            if (!source.account) source.account = ToolReading::text(*claims, "email");
            if (const auto auth = claims->find(authClaim); auth != claims->end()) {
                if (!source.plan) source.plan = ToolReading::text(*auth, "chatgpt_plan_type");
                if (!claimedAccount) claimedAccount = ToolReading::text(*auth, "chatgpt_account_id");
            }
        }
    }

    if (!accessToken || accessToken->empty()) {
        return ToolReading::unusable(std::move(source), place + " holds no ChatGPT access token.");
    }
    if (!ToolReading::isSendable(*accessToken)) {
        return ToolReading::unusable(
            std::move(source), "The Codex CLI's access token in " + place + " has characters a request cannot carry.");
    }
    std::optional<std::string> accountID = ToolReading::text(*tokens, "account_id");
    if (!accountID || accountID->empty()) accountID = claimedAccount;
    // It goes into a header of its own (ChatGPT-Account-Id).
    if (accountID && !ToolReading::isSendable(*accountID)) {
        return ToolReading::unusable(
            std::move(source), "The Codex CLI's account id in " + place + " has characters a request cannot carry.");
    }
    return ToolCredential{.source = std::move(source), .secret = *accessToken, .accountID = std::move(accountID)};
}

}  // namespace tallyglass
