/*
 * Keeps header fields as an ordered list of name/value pairs whose names match without regard to
 * ASCII case. set overwrites in place, add appends, and value returns the first match.
 * addResponseLine parses raw response-head lines and empties the list at each status line, so
 * after a redirect chain only the last response's fields remain.
 */
#include "net/HTTPHeaders.h"

#include <algorithm>

namespace tallyglass {

bool HTTPHeaders::sameName(std::string_view a, std::string_view b) {
    // Only ASCII A to Z are folded; bytes of 128 and above compare exactly, so no locale is
    // involved.
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    // The four-iterator form returns false when the lengths differ, so "Host" never matches
    // "Hostname".
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

void HTTPHeaders::set(std::string name, std::string value) {
    auto same = [&](const Field& f) { return sameName(f.first, name); };
    auto first = std::find_if(fields_.begin(), fields_.end(), same);
    if (first == fields_.end()) {
        fields_.emplace_back(std::move(name), std::move(value));
        return;
    }
    // Keep the position of the first occurrence and drop any later repeats.
    fields_.erase(std::remove_if(std::next(first), fields_.end(), same), fields_.end());
    *first = Field(std::move(name), std::move(value));
}

namespace {

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\r\n";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    // Text of nothing but spaces gives an empty view; "  a b\r\n" keeps "a b".
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace

void HTTPHeaders::addResponseLine(std::string_view line) {
    line = trimmed(line);
    if (line.starts_with("HTTP/")) {
        clear();
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
        // A line such as ": x" has no name and is skipped; "X-Empty:" adds ("X-Empty", "").
        add(std::string(trimmed(line.substr(0, colon))), std::string(trimmed(line.substr(colon + 1))));
    }
}

void HTTPHeaders::add(std::string name, std::string value) { fields_.emplace_back(std::move(name), std::move(value)); }

std::optional<std::string> HTTPHeaders::value(std::string_view name) const {
    for (const Field& f : fields_) {
        if (sameName(f.first, name)) return f.second;
    }
    return std::nullopt;
}

}  // namespace tallyglass
