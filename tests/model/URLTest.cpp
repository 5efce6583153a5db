/*
 * Tests URL::parse, which splits an absolute URL into scheme, host, port, path, query and
 * fragment. Scheme and host are lower-cased, while path, query and fragment keep their case and
 * percent escapes. Text that is not an absolute URL is rejected, and `toString` writes a parsed
 * URL back as its original text.
 */
#include "model/URL.h"

#include <gtest/gtest.h>

namespace tallyglass {
namespace {

// The expected URL lists its parts in field order: scheme, host, an optional port, path, query,
// fragment.
struct ParseCase {
    const char* text;
    URL expected;
};

// User info before the last "@" is dropped, an empty port is left unset, and port 0 is kept. IPv6
// hosts keep their brackets and are lower-cased, and a "?" after "#" belongs to the fragment. A
// scheme without "//", such as mailto, puts everything after the colon into the path with an empty
// host.
TEST(URLTest, ParsesTheParts) {
    const ParseCase cases[] = {
        {"https://Claude.AI/api/Org?x=1&y=%2F#Top", {"https", "claude.ai", {}, "/api/Org", "x=1&y=%2F", "Top"}},
        {"HTTPS://claude.ai", {"https", "claude.ai", {}, "", "", ""}},
        {"http://[::1]:8080/p", {"http", "[::1]", 8080, "/p", "", ""}},
        {"http://[FE80::1]/", {"http", "[fe80::1]", {}, "/", "", ""}},
        {"http://127.0.0.1:0/", {"http", "127.0.0.1", 0, "/", "", ""}},
        {"https://h.example:/x", {"https", "h.example", {}, "/x", "", ""}},
        {"https://user:pw@h.example:443/a%2Fb", {"https", "h.example", 443, "/a%2Fb", "", ""}},
        // The host is what follows the last "@", not the text that looks like one before it.
        {"https://claude.ai@evil.example/", {"https", "evil.example", {}, "/", "", ""}},
        {"https://h.example?q#f", {"https", "h.example", {}, "", "q", "f"}},
        {"https://h.example/a#b?c", {"https", "h.example", {}, "/a", "", "b?c"}},
        {"file:///etc/hosts", {"file", "", {}, "/etc/hosts", "", ""}},
        {"mailto:someone@example.org", {"mailto", "", {}, "someone@example.org", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = URL::parse(c.text);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(*url, c.expected);
    }
}

// Rejected inputs include: a missing scheme or one starting with a digit, a port above 65535 or
// one that is not a single number, broken IPv6 brackets or bad hex, and spaces, CR/LF or a
// backslash. Also rejected are an empty host after "//", a host with only a port, and https
// without "//".
TEST(URLTest, RejectsWhatIsNotAnAbsoluteURL) {
    const char* cases[] = {
        "",
        "/relative/path",
        "claude.ai/path",
        "1http://h.example/",
        "https://h.example:65536/",
        "https://h.example:8a/",
        "https://h.example:1:2/",
        "https://[::1/",
        "https://[::1]x/",
        "https://[zz::1]/",
        "https://h example/",
        "https://h.example/a b",
        "https://h.example/\r\nX-Injected: 1",
        "https://a\\b.example/",
        "https:///path",
        "https:claude.ai",
        "https://:443/",
    };
    for (const char* text : cases) {
        EXPECT_FALSE(URL::parse(text).has_value()) << text;
    }
}

TEST(URLTest, WritesItselfBackOut) {
    for (const char* text : {"http://[::1]:8080/p?q=1#f", "https://claude.ai", "https://h.example/a%20b?x"}) {
        EXPECT_EQ(URL::parse(text)->toString(), text);
    }
}

}  // namespace
}  // namespace tallyglass
