/*
 * Builds the operating-system line and the processor name for bug reports from os-release text and
 * uname. The no-argument osVersion() reads the first os-release file that can be read, takes its
 * PRETTY_NAME and joins it with the numeric start of the kernel release. The overloads that take
 * text do all the parsing; the others only gather their inputs from the machine.
 */
#include "tools/SystemDescription.h"

#include <sys/utsname.h>

#include "auth/LocalFile.h"

#include <cctype>

namespace tallyglass::SystemDescription {
namespace {

// os-release values are shell assignments: either bare, or in double quotes with \" \\ \$
// \` escapes, or in single quotes taken literally.
std::string unquote(std::string_view value) {
    // Single quotes: the inner text is kept byte for byte, backslashes included.
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        return std::string(value.substr(1, value.size() - 2));
    }
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
        std::string text;
        for (std::size_t i = 0; i < value.size(); ++i) {
            // A backslash is dropped only before one of the four escapable characters; any other
            // backslash, and one at the very end, stays, so "a\$b\q" becomes a$b\q.
            if (value[i] == '\\' && i + 1 < value.size() &&
                std::string_view("\"\\$`").find(value[i + 1]) != std::string_view::npos) {
                ++i;
            }
            text += value[i];
        }
        return text;
    }
    // Bare values, and quotes that do not close at both ends (a lone " included), are returned
    // unchanged.
    return std::string(value);
}

// os-release is usually a link into /usr/lib; a few KB at most.
std::optional<std::string> readFile(const char* path) {
    // 64 KiB cap; any failed read gives none, so the caller moves on to the next path.
    LocalFile::Reading reading = LocalFile::read(path, 64u << 10, LocalFile::Links::follow);
    if (!reading.ok()) return std::nullopt;
    return std::move(reading.bytes);
}

}  // namespace

std::optional<std::string> prettyName(std::string_view osReleaseText) {
    constexpr std::string_view key = "PRETTY_NAME=";
    while (!osReleaseText.empty()) {
        const std::size_t end = osReleaseText.find('\n');
        std::string_view line = osReleaseText.substr(0, end);
        // On a last line with no newline, end is npos and the whole rest is consumed, which ends
        // the loop.
        osReleaseText.remove_prefix(end == std::string_view::npos ? osReleaseText.size() : end + 1);
        // Trailing CR, spaces and tabs are trimmed so CRLF files still match; leading blanks are
        // not, so an indented key is skipped.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        if (!line.starts_with(key)) continue;
        std::string value = unquote(line.substr(key.size()));
        // The first PRETTY_NAME line decides: an empty value gives none instead of searching
        // further.
        if (value.empty()) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

std::string kernelVersion(std::string_view release) {
    std::size_t end = 0;
    // "6.1.0-18-amd64" stops at the '-' with end 5, giving "6.1.0"; "6.1." loses its trailing dot,
    // giving "6.1".
    while (end < release.size() && (std::isdigit(static_cast<unsigned char>(release[end])) || release[end] == '.')) {
        ++end;
    }
    while (end > 0 && release[end - 1] == '.') --end;
    // A release with no leading digit, or with only dots before other text, is kept whole: "rc1"
    // stays "rc1".
    return std::string(end == 0 ? release : release.substr(0, end));
}

std::string osVersion(const std::optional<std::string>& prettyName, const std::optional<std::string>& kernelRelease) {
    std::string kernel = "Linux";
    // An empty release counts as none, so no trailing space follows "Linux".
    if (kernelRelease && !kernelRelease->empty()) kernel += " " + kernelVersion(*kernelRelease);
    return prettyName ? *prettyName + ", " + kernel : kernel;
}

std::string osVersion() {
    std::optional<std::string> name;
    // /etc is tried first; the first file that reads decides even without a PRETTY_NAME, and the
    // /usr/lib copy is then not read.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        if (const std::optional<std::string> text = readFile(path)) {
            name = prettyName(*text);
            break;
        }
    }
    std::optional<std::string> release;
    utsname system{};
    // If uname fails, the kernel part is just "Linux".
    if (::uname(&system) == 0) release = system.release;
    return osVersion(name, release);
}

std::string architecture() {
    utsname system{};
    // A failed uname or an empty machine field gives "?".
    if (::uname(&system) != 0 || system.machine[0] == '\0') return "?";
    return system.machine;
}

}  // namespace tallyglass::SystemDescription
