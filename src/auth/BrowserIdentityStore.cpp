#include "auth/BrowserIdentityStore.h"

#include "auth/BrowserIdentity.h"
#include "auth/LocalFile.h"
#include "auth/PrivateFileLock.h"
#include "auth/PrivateFiles.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tallyglass {
namespace {

constexpr const char* userAgentKey = "userAgent";
constexpr const char* followedKey = "followedBrowser";

// Blank counts as none: a header of spaces would go out as no User-Agent at all.
bool isHeaderValue(const std::string& text) {
    return text.size() <= 512 && text.find_first_not_of(' ') != std::string::npos &&
           std::none_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// Small, ours, and read for every request: through the bounded, depth-limited reader, so
// a FIFO, a link to /dev/zero or a deeply nested array reads as "nothing stored".
LocalFile::JSONReading loadChecked(const std::filesystem::path& file) {
    return LocalFile::readJSON(file, LocalFile::smallFileCap, LocalFile::Links::refuse);
}

nlohmann::json load(const std::filesystem::path& file) {
    LocalFile::JSONReading json = loadChecked(file);
    return json.ok() && json.value.is_object() ? std::move(json.value) : nlohmann::json::object();
}

// For a rewrite: none when the file is there but cannot be used, since replacing it
// would lose what it holds for the other services.
std::optional<nlohmann::json> loadForUpdate(const std::filesystem::path& file) {
    LocalFile::JSONReading json = loadChecked(file);
    if (json.problem == LocalFile::Problem::missing) return nlohmann::json::object();
    if (json.problem == LocalFile::Problem::malformed || (json.ok() && !json.value.is_object())) {
        // A damaged file held nothing usable; it is replaced, as it always was.
        return nlohmann::json::object();
    }
    if (!json.ok()) return std::nullopt;
    return std::move(json.value);
}

}  // namespace

BrowserIdentityStore::BrowserIdentityStore(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path BrowserIdentityStore::fileBeside(const std::filesystem::path& cookiesFile) {
    return cookiesFile.parent_path() / "identities.json";
}

std::optional<std::string> BrowserIdentityStore::userAgent(ProviderID provider) const {
    const auto json = load(file_);
    const auto entry = json.find(std::string(rawValue(provider)));
    if (entry == json.end() || !entry->is_object()) return std::nullopt;
    const auto agent = entry->find(userAgentKey);
    if (agent == entry->end() || !agent->is_string() || !isHeaderValue(agent->get<std::string>())) return std::nullopt;
    return agent->get<std::string>();
}

std::optional<FollowedBrowser> BrowserIdentityStore::followed(ProviderID provider) const {
    const auto json = load(file_);
    const auto entry = json.find(std::string(rawValue(provider)));
    if (entry == json.end() || !entry->is_object()) return std::nullopt;
    const auto followed = entry->find(followedKey);
    if (followed == entry->end() || !followed->is_object()) return std::nullopt;
    const auto text = [&](const char* key) -> std::optional<std::string> {
        const auto member = followed->find(key);
        if (member == followed->end() || !member->is_string()) return std::nullopt;
        return member->get<std::string>();
    };
    const auto profile = text("profile");
    const auto database = text("cookieDatabase");
    const auto stamp = text("stamp");
    if (!profile || !database || !stamp || database->empty()) return std::nullopt;
    return FollowedBrowser{*profile, *database, *stamp};
}

std::string BrowserIdentityStore::userAgentOrDefault(ProviderID provider) const {
    return userAgent(provider).value_or(std::string(tallyglass::userAgent));
}

bool BrowserIdentityStore::setUserAgent(ProviderID provider, const std::string& agent) {
    return setIdentity(provider, agent, std::nullopt);
}

bool BrowserIdentityStore::setIdentity(ProviderID provider, const std::optional<std::string>& agent,
                                       const std::optional<FollowedBrowser>& followed) {
    if (!agent && !followed) return clear(provider);
    if (agent && !isHeaderValue(*agent)) return false;
    nlohmann::json entry = nlohmann::json::object();
    if (agent) entry[userAgentKey] = *agent;
    if (followed) {
        entry[followedKey] = {{"profile", followed->profile},
                              {"cookieDatabase", followed->cookieDatabase.string()},
                              {"stamp", followed->stamp}};
    }
    const PrivateFileLock lock(file_);
    if (lock.timedOut()) return false;
    auto json = loadForUpdate(file_);
    if (!json) return false;
    (*json)[std::string(rawValue(provider))] = std::move(entry);
    try {
        return PrivateFiles::writeAtomically(file_, json->dump(2) + "\n");
    } catch (const nlohmann::json::exception&) {
        // A profile or folder name that is not UTF-8: nothing is written.
        return false;
    }
}

bool BrowserIdentityStore::clear(ProviderID provider) {
    std::error_code error;
    if (!std::filesystem::exists(file_, error)) return true;
    const PrivateFileLock lock(file_);
    if (lock.timedOut()) return false;
    auto json = loadForUpdate(file_);
    if (!json) return false;
    if (json->erase(std::string(rawValue(provider))) == 0) return true;
    return PrivateFiles::writeAtomically(file_, json->dump(2) + "\n");
}

}  // namespace tallyglass
