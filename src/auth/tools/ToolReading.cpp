#include "auth/tools/ToolReading.h"

#include <sys/stat.h>

namespace tallyglass::ToolReading {

std::string shownPath(const std::filesystem::path& file, const std::filesystem::path& home) {
    const std::string path = file.lexically_normal().string();
    std::string base = home.lexically_normal().string();
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (!base.empty() && base != "/" && path.size() > base.size() && path.compare(0, base.size(), base) == 0 &&
        path[base.size()] == '/') {
        return "~" + path.substr(base.size());
    }
    return path;
}

std::optional<std::string> text(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

bool isSendable(std::string_view token) {
    if (token.empty()) return false;
    for (const char c : token) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f) return false;
    }
    return true;
}

std::string trimmed(std::string_view token) {
    constexpr std::string_view space = " \t\n\v\f\r";
    const auto first = token.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return std::string(token.substr(first, token.find_last_not_of(space) - first + 1));
}

ToolCredential unusable(SignInSource source, std::string reason) {
    source.unusableReason = std::move(reason);
    return ToolCredential{.source = std::move(source)};
}

std::string fileProblem(const LocalFile::JSONReading& reading, const std::string& place) {
    if (!reading.problem) return place + " cannot be read.";
    if (*reading.problem == LocalFile::Problem::malformed) return place + " is not valid JSON (truncated or damaged).";
    return LocalFile::describe(*reading.problem, place, LocalFile::smallFileCap);
}

std::optional<LocalFile::Stamp> folderStamp(const std::filesystem::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    return LocalFile::Stamp{
        .device = std::uint64_t(info.st_dev),
        .inode = std::uint64_t(info.st_ino),
        .size = 0,
        .modifiedNanoseconds = std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

std::filesystem::path folderFrom(const ToolEnvironment& environment, const std::string& variable,
                                 const std::filesystem::path& fallback) {
    if (environment.variable) {
        if (const auto value = environment.variable(variable); value && !value->empty()) {
            // As the tool itself would take it, but a "~/" left unexpanded (an
            // environment file, a desktop entry) still means the home folder.
            if (value->rfind("~/", 0) == 0) return environment.home / value->substr(2);
            return std::filesystem::path(*value);
        }
    }
    return environment.home / fallback;
}

}  // namespace tallyglass::ToolReading
