/*
 * Reads and writes cookies.txt in the Netscape text format. load reads the file through LocalFile
 * under a size cap, parse cuts the text into lines, and parseLine turns each tab-separated line
 * into a Cookie, skipping comments and any malformed line. readExisting tells a missing file,
 * which counts as an empty storage, from one that exists but cannot be read. serialize writes a
 * header and then one line per cookie, and write hands that text to PrivateFiles for an atomic
 * write. Both parseLine and serialize apply isRepresentable, so neither direction keeps a cookie
 * the other would reject.
 */
#include "auth/CookiesFile.h"

#include "auth/PrivateFiles.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

namespace tallyglass {
namespace {

// A line with this prefix is an HttpOnly cookie, not a comment.
constexpr std::string_view httpOnlyPrefix = "#HttpOnly_";

// Tab counts as a control character, so a field containing one, which would shift the columns,
// fails isRepresentable.
bool hasControlCharacter(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// Like hasControlCharacter but also rejects the space; used only for domains.
bool hasSpaceOrControl(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; });
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Any text other than TRUE or FALSE, in any letter case, makes the whole line invalid.
std::optional<bool> parseFlag(std::string_view field) {
    if (equalsIgnoringCase(field, "TRUE")) return true;
    if (equalsIgnoringCase(field, "FALSE")) return false;
    return std::nullopt;
}

// Whole seconds; a fractional part (some browser exporters write one) is dropped.
std::optional<int64_t> parseExpires(std::string_view field) {
    // Example: "123.45" keeps "123", while "12.x" rejects the line.
    if (const size_t dot = field.find('.'); dot != std::string_view::npos) {
        const std::string_view fraction = field.substr(dot + 1);
        if (!std::all_of(fraction.begin(), fraction.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        field = field.substr(0, dot);
    }
    int64_t value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // The empty check also catches ".5", whose whole-seconds part is empty once the fraction is
    // cut off.
    if (field.empty() || error != std::errc() || end != field.data() + field.size()) {
        return std::nullopt;
    }
    return value;
}

// Empty fields are kept, so "a\t\tb" gives three fields; n tabs always give n+1 fields.
std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? line.npos : tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

std::optional<Cookie> parseLine(std::string_view line) {
    Cookie cookie;
    // The prefix is checked before the comment rule, otherwise every HttpOnly line would be
    // dropped as a comment.
    if (line.substr(0, httpOnlyPrefix.size()) == httpOnlyPrefix) {
        cookie.httpOnly = true;
        line.remove_prefix(httpOnlyPrefix.size());
    } else if (line.empty() || line.front() == '#') {
        return std::nullopt;
    }

    auto fields = splitTabs(line);
    // Six fields is a cookie with an empty value whose trailing tab was trimmed.
    if (fields.size() == 6) fields.emplace_back();
    if (fields.size() != 7) return std::nullopt;

    // Field order: domain, include-subdomains, path, secure, expires, name, value.
    const auto includeSubdomains = parseFlag(fields[1]);
    const auto secure = parseFlag(fields[3]);
    const auto expires = parseExpires(fields[4]);
    if (!includeSubdomains || !secure || !expires) return std::nullopt;

    cookie.domain = std::string(fields[0]);
    // A TRUE include-subdomains flag is kept as a leading dot, the form serialize reads back, so
    // "claude.ai" becomes ".claude.ai". A FALSE flag leaves an existing dot in place.
    if (*includeSubdomains && !cookie.domain.empty() && cookie.domain.front() != '.') {
        cookie.domain.insert(cookie.domain.begin(), '.');
    }
    cookie.path = std::string(fields[2]);
    cookie.secure = *secure;
    // Expiry 0 marks a session cookie, which is stored without expires.
    if (*expires != 0) cookie.expires = *expires;
    cookie.name = std::string(fields[5]);
    cookie.value = std::string(fields[6]);

    // A domain of "." alone names no host.
    if (hasSpaceOrControl(cookie.domain) || cookie.domain == ".") return std::nullopt;
    if (!CookiesFile::isRepresentable(cookie)) return std::nullopt;
    return cookie;
}

}  // namespace

// serialize reads domain.front(), so the domain must not be empty. A control character could break
// the line or the Cookie header.
bool CookiesFile::isRepresentable(const Cookie& cookie) {
    if (cookie.name.empty() || cookie.domain.empty()) return false;
    return !hasControlCharacter(cookie.domain) && !hasControlCharacter(cookie.path) &&
           !hasControlCharacter(cookie.name) && !hasControlCharacter(cookie.value);
}

// A trailing '\r' is dropped so CRLF files parse. A last line without a newline is still read.
std::vector<Cookie> CookiesFile::parse(std::string_view contents) {
    std::vector<Cookie> cookies;
    while (!contents.empty()) {
        const size_t newline = contents.find('\n');
        std::string_view line = contents.substr(0, newline);
        contents.remove_prefix(newline == std::string_view::npos ? contents.size() : newline + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (auto cookie = parseLine(line)) cookies.push_back(std::move(*cookie));
    }
    return cookies;
}

// On any read problem no cookies are returned, only the problem and error.
CookiesFile::Loaded CookiesFile::load(const std::filesystem::path& file, LocalFile::Links links) {
    LocalFile::Reading reading = LocalFile::read(file, LocalFile::cookiesFileCap, links);
    if (!reading.ok()) return {.problem = reading.problem, .error = reading.error};
    return {.cookies = parse(reading.bytes)};
}

// The problem is discarded, so a missing file and an unreadable one both read as empty.
std::vector<Cookie> CookiesFile::read(const std::filesystem::path& file) { return load(file).cookies; }

std::optional<std::vector<Cookie>> CookiesFile::readExisting(const std::filesystem::path& file) {
    Loaded loaded = load(file);
    // Missing, or a missing folder on the way: an empty storage. Anything else (no
    // permission, a folder or a FIFO in its place, a huge file) is a file we cannot see
    // into, which must never pass for an empty storage.
    if (loaded.problem == LocalFile::Problem::missing) return std::vector<Cookie>{};
    if (loaded.problem) return std::nullopt;
    return std::move(loaded.cookies);
}

std::string CookiesFile::serialize(const std::vector<Cookie>& cookies) {
    std::string out =
        "# Netscape HTTP Cookie File\n"
        "# Written by Tallyglass from the sign-in browser's cookies. Edits are overwritten.\n\n";
    for (const Cookie& cookie : cookies) {
        if (!isRepresentable(cookie)) continue;
        // isRepresentable has already ruled out an empty domain, so front() is valid. A leading
        // dot becomes the TRUE flag, the reverse of parseLine.
        const bool includeSubdomains = cookie.domain.front() == '.';
        if (cookie.httpOnly) out += httpOnlyPrefix;
        out += cookie.domain;
        out += includeSubdomains ? "\tTRUE\t" : "\tFALSE\t";
        out += cookie.path;
        out += cookie.secure ? "\tTRUE\t" : "\tFALSE\t";
        // A session cookie is written as 0, which parseLine reads back as no expiry.
        out += std::to_string(cookie.expires.value_or(0));
        out += '\t';
        out += cookie.name;
        out += '\t';
        out += cookie.value;
        out += '\n';
    }
    return out;
}

bool CookiesFile::write(const std::filesystem::path& file, const std::vector<Cookie>& cookies) {
    return PrivateFiles::writeAtomically(file, serialize(cookies));
}

}  // namespace tallyglass
