#include "auth/tools/CodexKeyringCredentials.h"

#include "auth/tools/CodexCLICredentials.h"
#include "auth/tools/ToolReading.h"
#include "model/Decoder.h"
#include "model/DecodingError.h"

#include <openssl/sha.h>

#include <array>
#include <system_error>

namespace tallyglass {
namespace {

constexpr std::string_view what = "the Codex CLI's sign-in";

// The keyring's trouble in words about this item (the lookup's own text names another's).
std::string troubleText(const KeyringAnswer& answer) {
    switch (answer.trouble) {
        case KeyringAnswer::Trouble::noService:
            return "No keyring (Secret Service) is running, so " + std::string(what) + " cannot be read.";
        case KeyringAnswer::Trouble::locked:
            return "The keyring holding " + std::string(what) + " is locked — unlock it, then refresh.";
        case KeyringAnswer::Trouble::searchFailed:
            return "The keyring could not be searched for " + std::string(what) + ".";
        case KeyringAnswer::Trouble::refused:
        case KeyringAnswer::Trouble::none: break;
    }
    return "The keyring did not hand out " + std::string(what) + ".";
}

// Token parts never hold white space; a newline a hand-made item ends with is not theirs.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::string CodexKeyringCredentials::key(const std::filesystem::path& codexHome) {
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::canonical(codexHome, error);
    if (error) canonical = codexHome;
    const std::string text = canonical.string();
    std::array<unsigned char, SHA256_DIGEST_LENGTH> hash{};
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), hash.data());
    static constexpr char digits[] = "0123456789abcdef";
    std::string result = "cli|";
    for (std::size_t i = 0; i < 8; ++i) {
        result += digits[hash[i] >> 4];
        result += digits[hash[i] & 15];
    }
    return result;
}

CodexKeyringCredentials::Reading CodexKeyringCredentials::read(const std::filesystem::path& codexHome,
                                                               const ToolEnvironment& environment) {
    const std::string account = key(codexHome);
    const std::string place = "keyring: " + std::string(service) + " (" + account + ")";
    SignInSource source{.provider = ProviderID::openai, .kind = SignInSourceKind::codexCLI, .place = place};
    if (!environment.keyring) {
        return {ToolReading::unusable(std::move(source), troubleText({.trouble = KeyringAnswer::Trouble::noService})),
                false};
    }
    const std::string name(service);

    // The current layout: the active revision names the parts.
    const KeyringAnswer active = environment.keyring(name, account + "|v2|active");
    if (active.problem) return {ToolReading::unusable(std::move(source), troubleText(active)), false};
    if (active.secret) {
        const std::string revision = trimmed(*active.secret);
        if (revision.empty() || revision.find('|') != std::string::npos) {
            return {ToolReading::unusable(std::move(source), place + " names no usable revision.")};
        }
        nlohmann::json tokens = nlohmann::json::object();
        for (const char* part : {"access_token", "account_id", "id_token"}) {
            const KeyringAnswer answer = environment.keyring(name, account + "|v2|" + revision + "|tokens." + part);
            if (answer.problem) return {ToolReading::unusable(std::move(source), troubleText(answer)), false};
            if (answer.secret) tokens[part] = trimmed(*answer.secret);
        }
        return {CodexCLICredentials::fromDocument(nlohmann::json{{"tokens", std::move(tokens)}}, place)};
    }

    // The older layout: the whole auth.json in one item.
    const KeyringAnswer whole = environment.keyring(name, account);
    if (whole.problem) return {ToolReading::unusable(std::move(source), troubleText(whole)), false};
    if (!whole.secret) return {};
    nlohmann::json document;
    try {
        document = parseJSON(*whole.secret);
    } catch (const DecodingError&) {
        return {ToolReading::unusable(std::move(source), place + " is not in the expected format.")};
    }
    return {CodexCLICredentials::fromDocument(document, place)};
}

}  // namespace tallyglass
