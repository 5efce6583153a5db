#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tallyglass {

// An absolute URL split into its parts, as written: nothing is percent-decoded, so a part
// can be handed on without changing its meaning. Scheme and host are lower-cased because
// both compare case-insensitively; an IPv6 host keeps its brackets ("[::1]").
struct URL {
    std::string scheme;
    std::string host;  // empty for URLs without an authority ("mailto:x", "file:///x")
    std::optional<uint16_t> port;
    std::string path;      // "" when the URL has none ("https://claude.ai")
    std::string query;     // without the "?"
    std::string fragment;  // without the "#"

    // Parses an absolute URL; nullopt for a relative reference, a bad port or host, or
    // any space or control character (those would change the meaning of a request line
    // or header built from the URL).
    static std::optional<URL> parse(std::string_view text);

    // The URL written back out. User info is not kept, and an empty authority ("file:///x")
    // is written without its "//" ("file:/x", which means the same).
    std::string toString() const;

    friend bool operator==(const URL&, const URL&) = default;
};

}  // namespace tallyglass
