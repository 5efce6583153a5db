#include "net/RequestURL.h"

#include <curl/curl.h>

#include <memory>

namespace tallyglass {
namespace {

struct URLFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextFree {
    void operator()(char* text) const { curl_free(text); }
};

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

std::optional<std::string> part(CURLU* url, CURLUPart which) {
    char* raw = nullptr;
    if (curl_url_get(url, which, &raw, 0) != CURLUE_OK || raw == nullptr) return std::nullopt;
    const std::unique_ptr<char, TextFree> owned(raw);
    return std::string(raw);
}

}  // namespace

std::string percentEncodedQueryComponent(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const unsigned char c : text) {
        if (isUnreserved(c)) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 0x0F];
        }
    }
    return encoded;
}

std::optional<std::string> requestURL(std::string_view url, const std::vector<URLQueryItem>& query) {
    const std::unique_ptr<CURLU, URLFree> parsed(curl_url());
    if (!parsed) return std::nullopt;
    // A NUL inside the text would silently cut the URL short.
    if (url.find('\0') != std::string_view::npos) return std::nullopt;
    if (curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    const auto scheme = part(parsed.get(), CURLUPART_SCHEME);
    if (!scheme || (*scheme != "http" && *scheme != "https")) return std::nullopt;

    if (query.empty()) return part(parsed.get(), CURLUPART_URL);

    // The new query is appended as written: curl would re-normalise its escapes. The
    // fragment goes too; it is never sent anyway.
    if (curl_url_set(parsed.get(), CURLUPART_QUERY, nullptr, 0) != CURLUE_OK ||
        curl_url_set(parsed.get(), CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK) {
        return std::nullopt;
    }
    std::optional<std::string> result = part(parsed.get(), CURLUPART_URL);
    if (!result) return std::nullopt;
    char separator = '?';
    for (const URLQueryItem& item : query) {
        *result += separator;
        separator = '&';
        *result += percentEncodedQueryComponent(item.name);
        if (item.value) *result += '=' + percentEncodedQueryComponent(*item.value);
    }
    return result;
}

}  // namespace tallyglass
