#include "auth/tools/CodexCLIConfig.h"

#include "auth/LocalFile.h"

namespace tallyglass {
namespace {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A one-line string value, then nothing but a comment.
std::optional<std::string> stringValue(std::string_view value) {
    if (value.empty() || (value[0] != '"' && value[0] != '\'')) return std::nullopt;
    const char quote = value[0];
    std::string result;
    std::size_t i = 1;
    for (; i < value.size() && value[i] != quote; ++i) {
        // Basic strings may escape; the values this reader wants never need to.
        if (quote == '"' && value[i] == '\\') return std::nullopt;
        result += value[i];
    }
    if (i >= value.size()) return std::nullopt;
    const std::string_view rest = trimmed(value.substr(i + 1));
    if (!rest.empty() && rest[0] != '#') return std::nullopt;
    return result;
}

}  // namespace

std::optional<std::string> CodexCLIConfig::topLevelString(std::string_view toml, std::string_view key) {
    std::size_t start = 0;
    while (start < toml.size()) {
        std::size_t end = toml.find('\n', start);
        if (end == std::string_view::npos) end = toml.size();
        const std::string_view line = trimmed(toml.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        // The first table ends the top level.
        if (line[0] == '[') return std::nullopt;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view name = trimmed(line.substr(0, equals));
        if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front()) {
            name = name.substr(1, name.size() - 2);
        }
        if (name != key) continue;
        return stringValue(trimmed(line.substr(equals + 1)));
    }
    return std::nullopt;
}

CodexCLIConfig::Store CodexCLIConfig::store(const std::filesystem::path& codexHome) {
    const LocalFile::Reading reading =
        LocalFile::read(codexHome / "config.toml", LocalFile::smallFileCap, LocalFile::Links::follow);
    if (!reading.ok()) return Store::file;
    const auto value = topLevelString(reading.bytes, "cli_auth_credentials_store");
    if (value == "keyring") return Store::keyring;
    if (value == "auto") return Store::automatic;
    return Store::file;
}

}  // namespace tallyglass
