#include "net/ServiceMessage.h"

#include "model/Decoder.h"
#include "model/DecodingError.h"
#include "model/ServiceText.h"
#include "net/SecretRedaction.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tallyglass::ServiceMessage {
namespace {

// Longer than this, a body that is not JSON is a page or a dump, not a sentence.
constexpr std::size_t maxPlainTextBytes = 500;

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::string lowered(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// A status's reason phrase tells nothing the status did not; showing it would hide the
// better text the status alone gives ("Session expired — …" for a bare 403).
bool isBareStatusPhrase(std::string_view text) {
    static constexpr std::array<std::string_view, 14> phrases{
        "bad request",
        "unauthorized",
        "forbidden",
        "not found",
        "access denied",
        "permission denied",
        "error",
        "method not allowed",
        "not allowed",
        "too many requests",
        "internal server error",
        "service unavailable",
        "bad gateway",
        "gateway timeout",
    };
    std::string plain = lowered(trimmed(text));
    while (!plain.empty() && (plain.back() == '.' || plain.back() == '!')) plain.pop_back();
    return std::find(phrases.begin(), phrases.end(), plain) != phrases.end();
}

const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> textMember(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = member(object, key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// The explanation candidates of a JSON body, most specific first.
std::vector<std::string> explanations(const nlohmann::json& document) {
    std::vector<std::string> found;
    const auto add = [&found](std::optional<std::string> text) {
        if (text) found.push_back(std::move(*text));
    };
    if (const nlohmann::json* error = member(document, "error"); error != nullptr && error->is_object()) {
        add(textMember(*error, "message"));
        add(textMember(*error, "error_description"));
    }
    add(textMember(document, "error_description"));
    add(textMember(document, "message"));
    if (const nlohmann::json* detail = member(document, "detail"); detail != nullptr) {
        if (detail->is_string()) add(detail->get<std::string>());
        add(textMember(*detail, "message"));
    }
    add(textMember(document, "error"));
    if (const nlohmann::json* errors = member(document, "errors");
        errors != nullptr && errors->is_array() && !errors->empty()) {
        const nlohmann::json& first = errors->front();
        if (first.is_string()) add(first.get<std::string>());
        add(textMember(first, "message"));
    }
    return found;
}

// The error codes a JSON body carries beside its explanation ("authentication_error",
// "invalid_token", "account_session_invalid").
std::vector<std::string> codes(const nlohmann::json& document) {
    std::vector<std::string> found;
    const auto add = [&found](std::optional<std::string> text) {
        if (text) found.push_back(std::move(*text));
    };
    add(textMember(document, "error"));
    add(textMember(document, "code"));
    add(textMember(document, "error_code"));
    if (const nlohmann::json* error = member(document, "error"); error != nullptr && error->is_object()) {
        add(textMember(*error, "type"));
        add(textMember(*error, "code"));
        if (const nlohmann::json* details = member(*error, "details")) add(textMember(*details, "error_code"));
    }
    if (const nlohmann::json* detail = member(document, "detail")) add(textMember(*detail, "code"));
    return found;
}

std::optional<nlohmann::json> parsed(std::string_view body) {
    try {
        return parseJSON(body);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

std::optional<std::string> shown(std::string_view text, const std::vector<std::string>& secrets) {
    const std::optional<std::string> redacted = redactedText(text, secrets);
    const std::string clean = ServiceText::bounded(redacted ? *redacted : text, maxLength);
    const std::string_view kept = trimmed(clean);
    // One word is a code ("invalid_token") or a status phrase, not an explanation.
    if (kept.find(' ') == std::string_view::npos || isBareStatusPhrase(kept)) return std::nullopt;
    return std::string(kept);
}

}  // namespace

Shape shapeOf(std::string_view body) {
    if (parsed(body)) return Shape::json;
    const std::string_view text = trimmed(body);
    if (text.starts_with('<')) return Shape::webPage;
    if (text.empty() || text.size() > maxPlainTextBytes) return Shape::other;
    return Shape::plainText;
}

std::optional<std::string> in(std::string_view body, const std::vector<std::string>& secrets) {
    if (const std::optional<nlohmann::json> document = parsed(body)) {
        for (const std::string& text : explanations(*document)) {
            if (auto message = shown(text, secrets)) return message;
        }
        return std::nullopt;
    }
    if (shapeOf(body) != Shape::plainText) return std::nullopt;
    return shown(body, secrets);
}

bool speaksOfSignIn(std::string_view body) {
    static constexpr std::array<std::string_view, 14> words{
        "auth",      "token",      "session", "credential", "sign in", "sign-in",   "signin",
        "signed in", "signed out", "log in",  "log-in",     "login",   "logged in", "logged out",
    };
    std::vector<std::string> texts;
    if (const std::optional<nlohmann::json> document = parsed(body)) {
        texts = explanations(*document);
        for (std::string& code : codes(*document)) texts.push_back(std::move(code));
    } else if (shapeOf(body) == Shape::plainText) {
        texts.emplace_back(body);
    }
    return std::any_of(texts.begin(), texts.end(), [](const std::string& text) {
        const std::string plain = lowered(text);
        return std::any_of(words.begin(), words.end(),
                           [&plain](std::string_view word) { return plain.find(word) != std::string::npos; });
    });
}

}  // namespace tallyglass::ServiceMessage
