#pragma once

#include "net/HTTPRequest.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallyglass {

// Member names whose values are credentials wherever they appear in a JSON body: the
// exact names services use for them, whatever the value's type.
bool isSecretMemberName(std::string_view name);
// Member names that suggest a credential (they contain token, key, secret, session,
// cookie, auth or password, in any case). Their text values are redacted; numbers and
// flags ("input_tokens": 1200) stay, as they are what a capture is kept for.
bool isSecretLookingMemberName(std::string_view name);

// Every form in which a credential sent as `value` may come back in a body: as sent, URL-
// decoded, URL-encoded (upper- and lower-case escapes), and the token part alone of a
// "<user>::<token>" value (the Cursor session: "user%3A%3A<token>" is sent, "user::<token>"
// and "<token>" are what an error page echoes). Forms too short to be a secret are left
// out, so that scrubbing them could not mangle a capture.
std::vector<std::string> secretForms(std::string_view value);

// The credential values a request carries, each in every form of secretForms: its
// Authorization value (and the token in it) and each of its cookies' values.
std::vector<std::string> requestSecrets(const HTTPRequest& request);

// `text` with every credential it shows replaced by "[redacted]": each of `secrets`,
// anything shaped like a JSON Web Token ("eyJ…" in three base64url parts), tokens with a
// known prefix (ghp_…, github_pat_…, sk-…, sk-ant-…, sess-…) and the value of an echoed
// Authorization or Cookie header. None when nothing was found.
std::optional<std::string> redactedText(std::string_view text, const std::vector<std::string>& secrets = {});

// The body as a capture may keep it. JSON has its secret-bearing members and every text
// value scrubbed as above, and is re-serialised; any other body (plain text, HTML) gets
// the same text scrub. None when nothing needed redacting, so the caller can keep the
// bytes as they are.
std::optional<std::string> redactedSecrets(std::string_view body, const std::vector<std::string>& secrets = {});

}  // namespace tallyglass
