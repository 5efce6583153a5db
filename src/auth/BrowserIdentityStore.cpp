#include "auth/BrowserIdentityStore.h"

#include "auth/BrowserIdentity.h"
#include "auth/CookiesFile.h"
#include "auth/PrivateFiles.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace tallyglass {
namespace {

constexpr const char* userAgentKey = "userAgent";

bool isHeaderValue(const std::string& text) {
    return !text.empty() && text.size() <= 512 &&
           std::none_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

nlohmann::json load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nlohmann::json::object();
    std::ostringstream text;
    text << in.rdbuf();
    auto json = nlohmann::json::parse(text.str(), nullptr, false);
    return json.is_object() ? json : nlohmann::json::object();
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
    auto json = load(file_);
    json[std::string(rawValue(provider))] = {{userAgentKey, agent}};
    return PrivateFiles::writeAtomically(file_, json.dump(2) + "\n");
}

bool BrowserIdentityStore::clear(ProviderID provider) {
    std::error_code error;
    if (!std::filesystem::exists(file_, error)) return true;
    const CookiesFile::Lock lock(file_);
    auto json = load(file_);
    if (json.erase(std::string(rawValue(provider))) == 0) return true;
    return PrivateFiles::writeAtomically(file_, json.dump(2) + "\n");
}

}  // namespace tallyglass
