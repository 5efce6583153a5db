/*
 * Splits an absolute URL into scheme, host, port, path, query and fragment without
 * percent-decoding, and writes it back. parse rejects control characters first, then validates the
 * scheme and strips user info. It splits host from port, handling bracketed IPv6 on its own path,
 * and peels off the fragment before the query. toString rebuilds the text from the fields alone,
 * so user info does not come back.
 */
#include "model/URL.h"

#include <algorithm>
#include <cctype>

namespace tallyglass {
namespace {

// Hand-written ASCII tests instead of <cctype>, so the locale cannot change which bytes pass.
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), lower);
    return out;
}

bool isSchemeChar(char c) { return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.'; }

// Registered-name characters: unreserved, sub-delims and "%" of a percent-escape. Anything
// else ("\", "[", "<", ...) means the text is not a host we could hand on unchanged.
bool isRegNameChar(char c) {
    if (isAlpha(c) || isDigit(c)) return true;
    return std::string_view("-._~!$&'()*+,;=%").find(c) != std::string_view::npos;
}

bool validIPv6Literal(std::string_view inner) {
    if (inner.empty() || inner.find(':') == std::string_view::npos) return false;
    return std::all_of(inner.begin(), inner.end(), [](char c) { return isHex(c) || c == ':' || c == '.'; });
}

// An empty port ("host:") means the scheme's default, as RFC 3986 allows.
bool parsePort(std::string_view text, std::optional<uint16_t>& port) {
    port.reset();
    if (text.empty()) return true;
    // At most five digits keeps the value at or below 99999, so the loop cannot overflow before
    // the 65535 test. "65536" is refused, and "080" gives 80.
    if (text.size() > 5 || !std::all_of(text.begin(), text.end(), isDigit)) return false;
    unsigned value = 0;
    for (char c : text) value = value * 10 + unsigned(c - '0');
    if (value > 65535) return false;
    port = uint16_t(value);
    return true;
}

}  // namespace

std::optional<URL> URL::parse(std::string_view text) {
    if (std::any_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; })) {
        return std::nullopt;
    }

    URL url;
    const size_t colon = text.find(':');
    // No colon means a relative reference. The scheme must also start with a letter, so "1http:x"
    // is refused.
    if (colon == std::string_view::npos || colon == 0 || !isAlpha(text[0])) return std::nullopt;
    const std::string_view scheme = text.substr(0, colon);
    if (!std::all_of(scheme.begin(), scheme.end(), isSchemeChar)) return std::nullopt;
    url.scheme = lowered(scheme);

    std::string_view rest = text.substr(colon + 1);
    const bool hasAuthority = rest.substr(0, 2) == "//";
    if (hasAuthority) {
        rest.remove_prefix(2);
        // The authority runs to the first "/", "?" or "#", or to the end of the text.
        const size_t end = std::min(rest.find_first_of("/?#"), rest.size());
        std::string_view authority = rest.substr(0, end);
        rest.remove_prefix(end);

        // The user info ends at the last "@", so "https://claude.ai@other.example/" is a
        // request to other.example, as every browser and curl read it.
        if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
            authority.remove_prefix(at + 1);
        }

        std::string_view host;
        std::string_view portText;
        bool hasPort = false;
        if (!authority.empty() && authority.front() == '[') {
            const size_t close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            // "[]" gives an empty inner part and is refused, as is an unclosed "[".
            if (!validIPv6Literal(authority.substr(1, close - 1))) return std::nullopt;
            // The brackets stay in host, so toString writes them back unchanged.
            host = authority.substr(0, close + 1);
            const std::string_view after = authority.substr(close + 1);
            if (!after.empty()) {
                // Only a port may follow the closing bracket, so "[::1]x" is refused.
                if (after.front() != ':') return std::nullopt;
                hasPort = true;
                portText = after.substr(1);
            }
        } else {
            // The first colon splits host from port, so "a:b:c" leaves "b:c" as port text, which
            // fails the digit test.
            const size_t portColon = authority.find(':');
            host = authority.substr(0, portColon);
            if (portColon != std::string_view::npos) {
                hasPort = true;
                portText = authority.substr(portColon + 1);
            }
            if (!std::all_of(host.begin(), host.end(), isRegNameChar)) return std::nullopt;
        }
        // "host:" sets hasPort, but parsePort leaves the port empty, so the scheme default
        // applies.
        if (hasPort && !parsePort(portText, url.port)) return std::nullopt;
        url.host = lowered(host);
    }

    // HTTP needs a host; "https:claude.ai" or "https:///x" would be read differently by
    // different clients, so refuse them rather than guess.
    if ((url.scheme == "http" || url.scheme == "https") && url.host.empty()) return std::nullopt;

    // The fragment is cut first, so "p?q#r?s" keeps "r?s" as fragment and "q" as query.
    const size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        url.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    const size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        url.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    // Without an authority, everything after the colon is path, for example "x" for "mailto:x".
    url.path = std::string(rest);
    return url;
}

std::string URL::toString() const {
    std::string out = scheme + ":";
    if (!host.empty()) {
        out += "//" + host;
        if (port) out += ":" + std::to_string(*port);
    }
    out += path;
    if (!query.empty()) out += "?" + query;
    if (!fragment.empty()) out += "#" + fragment;
    return out;
}

}  // namespace tallyglass
