#include "auth/tools/ClaudeCodeCredentials.h"

#include "auth/LocalFile.h"
#include "auth/browsers/DiscoveryFolders.h"
#include "auth/tools/ToolExpiry.h"
#include "auth/tools/ToolReading.h"

#include <system_error>
#include <vector>

namespace tallyglass {
namespace {

// Versions compared number by number ("2.10.0" is newer than "2.9.9").
std::vector<long> versionNumbers(const std::string& version) {
    std::vector<long> numbers;
    long current = 0;
    for (const char c : version) {
        if (c == '.') {
            numbers.push_back(current);
            current = 0;
        } else if (current < 1'000'000'000) {
            current = current * 10 + (c - '0');
        }
    }
    numbers.push_back(current);
    return numbers;
}

}  // namespace

std::filesystem::path ClaudeCodeCredentials::file(const ToolEnvironment& environment) {
    return ToolReading::folderFrom(environment, "CLAUDE_CONFIG_DIR", ".claude") / ".credentials.json";
}

std::optional<ToolCredential> ClaudeCodeCredentials::read(const std::filesystem::path& file, const std::string& place) {
    const LocalFile::JSONReading reading = LocalFile::readJSON(file, LocalFile::smallFileCap, LocalFile::Links::follow);
    if (reading.problem == LocalFile::Problem::missing) return std::nullopt;

    SignInSource source{.provider = ProviderID::claude, .kind = SignInSourceKind::claudeCode, .place = place};
    if (!reading.ok()) return ToolReading::unusable(std::move(source), ToolReading::fileProblem(reading, place));

    const auto oauth = reading.value.is_object() ? reading.value.find("claudeAiOauth") : reading.value.end();
    if (!reading.value.is_object() || oauth == reading.value.end() || !oauth->is_object()) {
        return ToolReading::unusable(std::move(source), place + " holds no Claude Code sign-in (claudeAiOauth).");
    }
    source.plan = ToolReading::text(*oauth, "rateLimitTier");
    if (!source.plan || source.plan->empty()) source.plan = ToolReading::text(*oauth, "subscriptionType");
    if (const auto expiresAt = oauth->find("expiresAt"); expiresAt != oauth->end() && expiresAt->is_number()) {
        source.expiry = ToolExpiry::fromSeconds(expiresAt->get<double>() / 1000);
    }

    const auto token = ToolReading::text(*oauth, "accessToken");
    if (!token || token->empty()) {
        return ToolReading::unusable(std::move(source), place + " holds no Claude Code access token.");
    }
    // The prefix (sk-ant-oat01-) is not required: a later token generation must keep
    // working, and the token goes to its own service only. What could break a header is.
    if (!ToolReading::isSendable(*token)) {
        return ToolReading::unusable(
            std::move(source), "Claude Code's access token in " + place + " has characters a request cannot carry.");
    }
    return ToolCredential{.source = std::move(source), .secret = *token};
}

std::filesystem::path ClaudeCodeCredentials::accountFile(const ToolEnvironment& environment) {
    return ToolReading::folderFrom(environment, "CLAUDE_CONFIG_DIR", "") / ".claude.json";
}

ClaudeCodeCredentials::Account ClaudeCodeCredentials::readAccount(const std::filesystem::path& file) {
    const LocalFile::Reading reading = LocalFile::read(file, accountFileCap, LocalFile::Links::follow);
    if (!reading.ok()) return {};
    // Everything but the top-level "oauthAccount" is dropped as it is parsed, and so is
    // anything nested deeper than an account record ever is.
    const nlohmann::json::parser_callback_t keepAccount = [](int depth, nlohmann::json::parse_event_t event,
                                                             nlohmann::json& parsed) {
        if (depth > maxAccountDepth) return false;
        if (depth == 1 && event == nlohmann::json::parse_event_t::key) return parsed == "oauthAccount";
        return true;
    };
    const nlohmann::json document = nlohmann::json::parse(reading.bytes, keepAccount, false);
    if (!document.is_object()) return {};
    const auto account = document.find("oauthAccount");
    if (account == document.end() || !account->is_object()) return {};
    const auto named = [&](std::string_view key) -> std::optional<std::string> {
        std::optional<std::string> value = ToolReading::text(*account, key);
        if (value && value->empty()) return std::nullopt;
        return value;
    };
    return Account{.email = named("emailAddress"), .organization = named("organizationName")};
}

void ClaudeCodeCredentials::name(ToolCredential& credential, const Account& account) {
    if (account.email) credential.source.account = account.email;
    if (account.organization) credential.source.organization = account.organization;
}

std::filesystem::path ClaudeCodeCredentials::versionsFolder(const ToolEnvironment& environment) {
    return environment.home / ".local/share/claude/versions";
}

std::string ClaudeCodeCredentials::userAgent(const std::filesystem::path& versionsFolder) {
    // One folder listing: each installed version is an entry named by its number.
    std::string newest;
    std::error_code error;
    std::filesystem::directory_iterator entries(versionsFolder, error);
    int seen = 0;
    for (; !error && entries != std::filesystem::directory_iterator() && seen < 256; entries.increment(error), ++seen) {
        const std::string name = entries->path().filename().string();
        if (!DiscoveryFolders::isVersion(name)) continue;
        if (newest.empty() || versionNumbers(name) > versionNumbers(newest)) newest = name;
    }
    return "claude-code/" + (newest.empty() ? std::string(fallbackVersion) : newest);
}

}  // namespace tallyglass
