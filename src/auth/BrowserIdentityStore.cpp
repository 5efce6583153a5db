#include "auth/BrowserIdentityStore.h"

#include "auth/BrowserIdentity.h"
#include "auth/CookiesFile.h"
#include "auth/LocalFile.h"
#include "auth/PrivateFiles.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tallyglass {
namespace {

constexpr const char* userAgentKey = "userAgent";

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
    if (agent == entry->end() || !agent->is_string() || !isHeaderValue(agent->get<std::string>()))
        return std::nullopt;
    return agent->get<std::string>();
}

std::string BrowserIdentityStore::userAgentOrDefault(ProviderID provider) const {
    return userAgent(provider).value_or(std::string(tallyglass::userAgent));
}

bool BrowserIdentityStore::setUserAgent(ProviderID provider, const std::string& agent) {
    if (!isHeaderValue(agent)) return false;
    const CookiesFile::Lock lock(file_);
    if (lock.timedOut()) return false;
    auto json = loadForUpdate(file_);
    if (!json) return false;
    (*json)[std::string(rawValue(provider))] = {{userAgentKey, agent}};
    return PrivateFiles::writeAtomically(file_, json->dump(2) + "\n");
}

bool BrowserIdentityStore::clear(ProviderID provider) {
    std::error_code error;
    if (!std::filesystem::exists(file_, error)) return true;
    const CookiesFile::Lock lock(file_);
    if (lock.timedOut()) return false;
    auto json = loadForUpdate(file_);
    if (!json) return false;
    if (json->erase(std::string(rawValue(provider))) == 0) return true;
    return PrivateFiles::writeAtomically(file_, json->dump(2) + "\n");
}

}  // namespace tallyglass
