#include "EntryGroups.h"
#include "FuzzFinding.h"

#include "model/ProviderError.h"
#include "model/ServiceText.h"
#include "net/HTTPClient.h"
#include "net/HTTPHeaders.h"
#include "net/HTTPResponse.h"
#include "net/SecretRedaction.h"

#include <array>
#include <cmath>
#include <string>

namespace tallyglass::fuzz {
namespace {

bool holdsControlCharacter(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) return true;
        if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            return true;
        }
    }
    return false;
}

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// The bytes as a response head, one line per line feed, then what the client makes of a
// 429 carrying it: a wait that is a finite, non-negative number of seconds or none, and
// a text that names the wait only when it is too long to sleep.
void responseHead(std::string_view bytes) {
    HTTPResponse response;
    response.status = 429;
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        response.headers.addResponseLine(bytes.substr(0, end));
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }
    for (const auto& [name, value] : response.headers.fields()) {
        if (name.empty() || name.find(':') != std::string::npos) throw FuzzFinding("a header field without a name");
        if (value.find('\n') != std::string::npos) throw FuzzFinding("a header field spans two lines");
    }
    const ProviderError error = HTTPClient::error(response, "", ProviderID::claude);
    if (error.kind() != ProviderError::Kind::rateLimited) throw FuzzFinding("a 429 is not rate limited");
    if (const auto wait = error.retryAfter()) {
        if (!std::isfinite(*wait) || *wait < 0) throw FuzzFinding("a Retry-After wait that cannot be slept");
        const bool named = error.errorDescription() != "Rate limited \u2014 backing off.";
        if (named != (*wait > ProviderError::maxRetryAfterSeconds)) {
            throw FuzzFinding("the rate-limit text names the wait when it should not, or the other way round");
        }
    }
}

// A service's message reaches the card and the terminal: bounded, and no control
// character a terminal would obey.
void vendorMessage(std::string_view bytes) {
    const std::optional<std::string> message = HTTPClient::refusalMessage(bytes);
    if (!message) return;
    if (holdsControlCharacter(*message)) throw FuzzFinding("a vendor message holds a control character");
    if (characterCount(*message) > ServiceText::maxMessageLength) throw FuzzFinding("a vendor message is unbounded");
}

// A value the request carried, planted in the middle of any body, never reaches a
// capture.
void captureRedaction(std::string_view bytes) {
    const std::string planted = "planted-cookie-value-5d1e";
    std::string body(bytes.substr(0, bytes.size() / 2));
    body += planted;
    body += bytes.substr(bytes.size() / 2);
    const std::vector<std::string> secrets{planted};
    const std::optional<std::string> redacted = redactedSecrets(body, secrets);
    const std::string& kept = redacted ? *redacted : body;
    if (kept.find(planted) != std::string::npos) throw FuzzFinding("a planted cookie value survives redaction");
    // The unplanted body too: the pattern and header scrubs alone.
    (void)redactedSecrets(bytes);
}

constexpr std::array entries{
    FuzzEntry{"response-head", &responseHead},
    FuzzEntry{"vendor-message", &vendorMessage},
    FuzzEntry{"capture-redaction", &captureRedaction},
};

}  // namespace

std::span<const FuzzEntry> netEntries() { return entries; }

}  // namespace tallyglass::fuzz
