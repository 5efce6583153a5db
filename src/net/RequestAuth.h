#pragma once

#include "auth/Cookie.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tallyglass {

// How a request proves who is asking:
//   cookies()  — the client's cookie storage as it is when the request is built;
//   session()  — a given set of cookies and the User-Agent they were earned with, read
//                together once per refresh so every request of it presents one session;
//   token()    — "Authorization: token …" (a GitHub token);
//   bearer()   — "Authorization: Bearer …" with the headers that belong to the sign-in
//                (a developer tool's OAuth token) and the identity of the tool.
// A token or a bearer is confined to the origin the request is made to: it goes only over
// HTTPS (plain http only to this machine) and never follows a redirect to another origin.
class RequestAuth {
public:
    enum class Kind { cookies, session, token, bearer };

    static RequestAuth cookies() { return RequestAuth(Kind::cookies); }
    // `confined`: the cookies carry a tool's token (the Cursor editor's sign-in), which
    // is held to the origin as a token is.
    static RequestAuth session(std::shared_ptr<const std::vector<Cookie>> cookies, std::string userAgent,
                               bool confined = false) {
        RequestAuth auth(Kind::session);
        auth.cookies_ = std::move(cookies);
        auth.userAgent_ = std::move(userAgent);
        auth.confined_ = confined;
        return auth;
    }
    static RequestAuth token(std::string text, std::optional<std::string> userAgent = std::nullopt) {
        RequestAuth auth(Kind::token);
        if (userAgent) auth.userAgent_ = std::move(*userAgent);
        auth.token_ = std::move(text);
        return auth;
    }
    static RequestAuth bearer(std::string text, std::map<std::string, std::string> headers = {},
                              std::optional<std::string> userAgent = std::nullopt) {
        RequestAuth auth(Kind::bearer);
        auth.token_ = std::move(text);
        auth.headers_ = std::move(headers);
        if (userAgent) auth.userAgent_ = std::move(*userAgent);
        return auth;
    }

    Kind kind() const { return kind_; }
    // The token text; empty for cookies.
    const std::string& tokenText() const { return token_; }
    // session(): the cookies to choose from (those that belong to the request's URL go).
    const std::shared_ptr<const std::vector<Cookie>>& sessionCookies() const { return cookies_; }
    // The User-Agent the request presents in place of the program's own; empty: the
    // program's (or, for cookies(), that of the browser the stored session came from).
    const std::string& userAgent() const { return userAgent_; }
    // Headers that travel with the credential (ChatGPT-Account-Id).
    const std::map<std::string, std::string>& headers() const { return headers_; }
    bool confinedToOrigin() const { return confined_ || kind_ == Kind::token || kind_ == Kind::bearer; }

private:
    explicit RequestAuth(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::string token_{};
    std::shared_ptr<const std::vector<Cookie>> cookies_{};
    std::string userAgent_{};
    std::map<std::string, std::string> headers_{};
    bool confined_ = false;
};

}  // namespace tallyglass
