#include "net/SecretRedaction.h"

#include "model/Decoder.h"
#include "model/DecodingError.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tallyglass {
namespace {

constexpr std::string_view redactedMark = "[redacted]";
// Shorter values ("1", "true", an id) are not credentials, and scrubbing them would
// rewrite every matching figure in the capture.
constexpr std::size_t minSecretLength = 8;
// Characters a token is made of.
bool isTokenCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (lower(text[at + i]) != word[i]) return false;
    }
    return true;
}

bool containsNoCase(std::string_view text, std::string_view word) {
    for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
        if (startsWithNoCase(text, at, word)) return true;
    }
    return false;
}

// Tokens with a fixed prefix and a long tail: GitHub's personal, OAuth, user, server and
// refresh tokens, fine-grained tokens, and "sk-" API and session keys.
struct TokenPattern {
    std::string_view prefix;
    std::size_t minTail;
};
constexpr std::array<TokenPattern, 8> tokenPatterns{{
    {"github_pat_", 16},
    {"ghp_", 16},
    {"gho_", 16},
    {"ghu_", 16},
    {"ghs_", 16},
    {"ghr_", 16},
    // Anthropic's "sk-ant-…" keys and session keys, OpenAI's "sk-proj-…" keys.
    {"sk-", 16},
    // ChatGPT's older session keys.
    {"sess-", 16},
}};

// The length of a JSON Web Token starting at `at` ("eyJ…" header, "." payload, "."
// signature, each base64url; the signature may be empty, as in an unsigned token), 0 when
// there is none. Every such token is a credential: the services' access tokens, ID tokens
// and the Cursor editor's session are all of this shape.
std::size_t jwtLength(std::string_view text, std::size_t at) {
    constexpr std::size_t minimumHeader = 10;
    if (text.substr(at, 3) != "eyJ") return 0;
    std::size_t end = at;
    while (end < text.size() && isTokenCharacter(text[end])) ++end;
    if (end - at < minimumHeader || end >= text.size() || text[end] != '.') return 0;
    const std::size_t payload = ++end;
    while (end < text.size() && isTokenCharacter(text[end])) ++end;
    if (end - payload < 2 || end >= text.size() || text[end] != '.') return 0;
    ++end;
    while (end < text.size() && isTokenCharacter(text[end])) ++end;
    return end - at;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            out += char(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Every byte but the unreserved ones escaped, with upper- or lower-case digits.
std::string percentEncoded(std::string_view text, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 15];
        }
    }
    return out;
}

// Header names whose echoed value is a credential.
constexpr std::array<std::string_view, 2> secretHeaders{"authorization", "cookie"};

// Where an echoed header value ends: the line, an HTML tag or a quoted string.
bool endsHeaderValue(char c) { return c == '\n' || c == '\r' || c == '<' || c == '"' || c == '\''; }

// The length of an echoed "Authorization: …" / "cookie=…" value starting the header name
// at `at`; 0 when there is none.
std::size_t headerEchoValue(std::string_view text, std::size_t at, std::size_t& valueStart) {
    for (const std::string_view name : secretHeaders) {
        if (!startsWithNoCase(text, at, name)) continue;
        std::size_t i = at + name.size();
        if (i < text.size() && (text[i] == '"' || text[i] == '\'')) ++i;
        while (i < text.size() && text[i] == ' ') ++i;
        if (i >= text.size() || (text[i] != ':' && text[i] != '=')) continue;
        ++i;
        while (i < text.size() && (text[i] == ' ' || text[i] == '"' || text[i] == '\'')) ++i;
        std::size_t end = i;
        while (end < text.size() && !endsHeaderValue(text[end])) ++end;
        if (end == i) continue;
        valueStart = i;
        return end - i;
    }
    return 0;
}

bool scrubString(std::string& text, const std::vector<std::string>& secrets) {
    if (auto scrubbed = redactedText(text, secrets)) {
        text = std::move(*scrubbed);
        return true;
    }
    return false;
}

// A service that echoes a request as a map ({"<cookie value>": …}) puts the secret in a
// member name. Two members that end up with the same name keep the later value.
bool redactKeys(nlohmann::json& object, const std::vector<std::string>& secrets) {
    bool any = false;
    for (const auto& item : object.items()) {
        if (redactedText(item.key(), secrets)) {
            any = true;
            break;
        }
    }
    if (!any) return false;
    nlohmann::json renamed = nlohmann::json::object();
    for (auto& item : object.items()) {
        std::optional<std::string> key = redactedText(item.key(), secrets);
        renamed[key ? *key : item.key()] = std::move(item.value());
    }
    object = std::move(renamed);
    return true;
}

// Recursion is bounded: parseJSON refuses documents nested deeper than maxJSONDepth.
bool redact(nlohmann::json& value, const std::vector<std::string>& secrets) {
    bool changed = false;
    if (value.is_object()) {
        for (auto& [name, member] : value.items()) {
            if (isSecretMemberName(name) || (member.is_string() && isSecretLookingMemberName(name))) {
                if (member != redactedMark) {
                    member = redactedMark;
                    changed = true;
                }
            } else {
                changed = redact(member, secrets) || changed;
            }
        }
        changed = redactKeys(value, secrets) || changed;
    } else if (value.is_array()) {
        for (auto& element : value) changed = redact(element, secrets) || changed;
    } else if (value.is_string()) {
        changed = scrubString(value.get_ref<std::string&>(), secrets);
    }
    return changed;
}

}  // namespace

bool isSecretMemberName(std::string_view name) {
    static constexpr std::array<std::string_view, 8> secrets{"accessToken", "access_token", "token",    "refresh_token",
                                                             "id_token",    "session",      "password", "secret"};
    return std::find(secrets.begin(), secrets.end(), name) != secrets.end();
}

bool isSecretLookingMemberName(std::string_view name) {
    static constexpr std::array<std::string_view, 7> words{"token",  "key",  "secret",  "session",
                                                           "cookie", "auth", "password"};
    return std::any_of(words.begin(), words.end(), [&](std::string_view word) { return containsNoCase(name, word); });
}

std::vector<std::string> secretForms(std::string_view value) {
    std::vector<std::string> forms;
    const auto keep = [&](std::string form) {
        if (form.size() >= minSecretLength && std::find(forms.begin(), forms.end(), form) == forms.end()) {
            forms.push_back(std::move(form));
        }
    };
    keep(std::string(value));
    const std::string decoded = percentDecoded(value);
    keep(decoded);
    keep(percentEncoded(decoded, true));
    keep(percentEncoded(decoded, false));
    // "<user>::<token>" (the Cursor session): the token may come back without its user.
    if (const auto separator = decoded.rfind("::"); separator != std::string::npos) {
        keep(decoded.substr(separator + 2));
    }
    return forms;
}

std::vector<std::string> requestSecrets(const HTTPRequest& request) {
    std::vector<std::string> secrets;
    const auto keep = [&](std::string_view value) {
        for (std::string& form : secretForms(value)) {
            if (std::find(secrets.begin(), secrets.end(), form) == secrets.end()) secrets.push_back(std::move(form));
        }
    };
    for (const auto& [name, value] : request.headers.fields()) {
        if (HTTPHeaders::sameName(name, "Authorization")) {
            keep(value);
            // "token ghp_…", "Bearer eyJ…": the credential alone may be echoed too.
            if (const auto space = value.find(' '); space != std::string::npos)
                keep(std::string_view(value).substr(space + 1));
        } else if (HTTPHeaders::sameName(name, "Cookie")) {
            std::string_view rest = value;
            while (!rest.empty()) {
                const auto end = rest.find(';');
                std::string_view pair = rest.substr(0, end);
                if (const auto equals = pair.find('='); equals != std::string_view::npos) keep(pair.substr(equals + 1));
                if (end == std::string_view::npos) break;
                rest = rest.substr(end + 1);
                while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
            }
        }
    }
    // The longest first, so a value that contains another is replaced whole.
    std::sort(secrets.begin(), secrets.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    return secrets;
}

std::optional<std::string> redactedText(std::string_view text, const std::vector<std::string>& secrets) {
    std::string out;
    out.reserve(text.size());
    bool changed = false;
    std::size_t i = 0;
    while (i < text.size()) {
        // A token starts a word; "desk-top" holds no "sk-" key.
        const bool wordStart = i == 0 || !isTokenCharacter(text[i - 1]);
        bool matched = false;
        for (const std::string& secret : secrets) {
            if (!secret.empty() && text.substr(i, secret.size()) == secret) {
                out += redactedMark;
                i += secret.size();
                matched = changed = true;
                break;
            }
        }
        if (matched) continue;
        // Header names are checked apart: "Set-Cookie:" echoes a cookie too.
        if (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1]))) {
            std::size_t valueStart = 0;
            if (const std::size_t length = headerEchoValue(text, i, valueStart); length > 0) {
                out.append(text.substr(i, valueStart - i));
                out += redactedMark;
                i = valueStart + length;
                changed = true;
                continue;
            }
        }
        if (wordStart) {
            if (const std::size_t length = jwtLength(text, i); length > 0) {
                out += redactedMark;
                i += length;
                changed = true;
                continue;
            }
            for (const TokenPattern& pattern : tokenPatterns) {
                if (text.substr(i, pattern.prefix.size()) != pattern.prefix) continue;
                std::size_t end = i + pattern.prefix.size();
                while (end < text.size() && isTokenCharacter(text[end])) ++end;
                if (end - i - pattern.prefix.size() < pattern.minTail) continue;
                out += redactedMark;
                i = end;
                matched = changed = true;
                break;
            }
            if (matched) continue;
        }
        out += text[i++];
    }
    if (!changed) return std::nullopt;
    return out;
}

std::optional<std::string> redactedSecrets(std::string_view body, const std::vector<std::string>& secrets) {
    // The JSON reader takes a NUL byte for the end of the input, so whatever follows one
    // would be neither parsed nor scrubbed, and the body kept as it came. JSON text never
    // holds a raw NUL: such a body is scrubbed as text.
    if (body.find('\0') != std::string_view::npos) return redactedText(body, secrets);
    nlohmann::json document;
    try {
        document = parseJSON(body);
    } catch (const DecodingError&) {
        return redactedText(body, secrets);
    }
    if (!redact(document, secrets)) return std::nullopt;
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tallyglass
