#include "auth/tools/GitHubCLICredentials.h"

#include "auth/LocalFile.h"
#include "auth/tools/Base64Text.h"
#include "auth/tools/HostsYAML.h"
#include "auth/tools/ToolReading.h"

namespace tallyglass {
namespace {

constexpr std::string_view base64Prefix = "go-keyring-base64:";

SignInSource sourceAt(std::string place, std::optional<std::string> login) {
    return SignInSource{.provider = ProviderID::copilot,
                        .kind = SignInSourceKind::gitHubCLI,
                        .place = std::move(place),
                        .account = std::move(login)};
}

}  // namespace

std::filesystem::path GitHubCLICredentials::file(const ToolEnvironment& environment) {
    if (environment.variable) {
        if (const auto folder = environment.variable("GH_CONFIG_DIR"); folder && !folder->empty()) {
            return ToolReading::folderFrom(environment, "GH_CONFIG_DIR", "") / "hosts.yml";
        }
    }
    return ToolReading::folderFrom(environment, "XDG_CONFIG_HOME", ".config") / "gh/hosts.yml";
}

std::optional<GitHubCLICredentials::Hosts> GitHubCLICredentials::readHosts(const std::filesystem::path& file,
                                                                           const std::string& place) {
    const LocalFile::Reading reading = LocalFile::read(file, LocalFile::smallFileCap, LocalFile::Links::follow);
    if (reading.problem == LocalFile::Problem::missing) return std::nullopt;
    if (!reading.ok()) {
        return Hosts{.problem = LocalFile::describe(*reading.problem, place, LocalFile::smallFileCap)};
    }
    const auto document = HostsYAML::parse(reading.bytes);
    if (!document) return Hosts{.problem = place + " is not in the expected format."};
    const HostsYAML* host = document->child("github.com");
    // Signed in to GitHub Enterprise only, or not at all.
    if (!host) return std::nullopt;

    Hosts hosts{.login = host->text("user"), .token = host->text("oauth_token")};
    // The newer form keeps each account under `users:`; a plain-text token may sit there.
    if (const HostsYAML* users = host->child("users")) {
        if (!hosts.login && users->children.size() == 1) hosts.login = users->children.begin()->first;
        if (!hosts.token && hosts.login) {
            if (const HostsYAML* account = users->child(*hosts.login)) hosts.token = account->text("oauth_token");
        }
    }
    return hosts;
}

std::optional<ToolCredential> GitHubCLICredentials::fileCredential(const Hosts& hosts, const std::string& place) {
    if (hosts.problem) return ToolReading::unusable(sourceAt(place, std::nullopt), *hosts.problem);
    if (!hosts.token) return std::nullopt;
    SignInSource source = sourceAt(place, hosts.login);
    if (!ToolReading::isSendable(*hosts.token)) {
        return ToolReading::unusable(std::move(source),
                                     "The GitHub CLI's token in " + place + " has characters a request cannot carry.");
    }
    return ToolCredential{.source = std::move(source), .secret = *hosts.token};
}

std::optional<ToolCredential> GitHubCLICredentials::keyringCredential(const Hosts& hosts,
                                                                      const ToolEnvironment& environment) {
    if (hosts.problem || hosts.token || !environment.keyring) return std::nullopt;
    const std::string service(keyringService);
    const std::string login = hosts.login.value_or("");
    SignInSource source = sourceAt("keyring: " + service + (login.empty() ? "" : " (" + login + ")"), hosts.login);

    KeyringAnswer answer = environment.keyring(service, login);
    // The CLI also keeps the active account's token under an empty user name.
    if (!answer.problem && !answer.secret && !login.empty()) answer = environment.keyring(service, "");
    if (answer.problem) return ToolReading::unusable(std::move(source), *answer.problem);
    if (!answer.secret) return std::nullopt;

    const auto token = keyringToken(*answer.secret);
    if (!token || !ToolReading::isSendable(*token)) {
        return ToolReading::unusable(std::move(source),
                                     "The GitHub CLI's keyring item holds no token a request can carry.");
    }
    return ToolCredential{.source = std::move(source), .secret = *token};
}

std::optional<std::string> GitHubCLICredentials::keyringToken(const std::string& secret) {
    if (secret.rfind(base64Prefix, 0) != 0) return ToolReading::trimmed(secret);
    const auto decoded = Base64Text::decode(std::string_view(secret).substr(base64Prefix.size()));
    if (!decoded) return std::nullopt;
    return ToolReading::trimmed(*decoded);
}

}  // namespace tallyglass
