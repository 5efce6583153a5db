#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a service says in a body it sends instead of figures: its own explanation, and
// whether that explanation is about the sign-in. The HTTP client's error mapping reads
// bodies through here; the mapping itself stays in HTTPClient::error.
namespace tallyglass::ServiceMessage {

// The longest explanation shown, in characters: a banner line, not a page.
inline constexpr std::size_t maxLength = 300;

// The service's own explanation in `body`, ready to show: the first readable text among
// a JSON body's "error.message", "error_description", "message", "detail", "error" (as
// text) and "errors[0].message", else a short plain-text body. Credentials are
// redacted (each of `secrets`, and token-shaped text, as captures are), control
// characters dropped and the length held to maxLength. None for a body without one,
// for an HTML page, for a single word (an error code such as "invalid_token") and for a
// bare status phrase ("Forbidden", "Bad Request") that says nothing the status did not.
std::optional<std::string> in(std::string_view body, const std::vector<std::string>& secrets = {});

// Whether the body speaks of the sign-in: its explanation or error code mentions a
// session, a token, a credential, authentication or authorization, or signing/logging
// in. A refusal that says something else ("organization has disabled Copilot") is not
// a sign-in the service turned away.
bool speaksOfSignIn(std::string_view body);

// What a body that is not JSON looks like, for the text of an unusable answer.
enum class Shape { json, webPage, plainText, other };
Shape shapeOf(std::string_view body);

}  // namespace tallyglass::ServiceMessage
