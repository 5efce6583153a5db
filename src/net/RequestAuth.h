#pragma once

#include <string>

namespace tallyglass {

// How a request proves who is asking: the sign-in browser's session cookies for the
// request's host, or a token sent as "Authorization: token …".
class RequestAuth {
public:
    enum class Kind { cookies, token };

    static RequestAuth cookies() { return RequestAuth(Kind::cookies, {}); }
    static RequestAuth token(std::string text) { return RequestAuth(Kind::token, std::move(text)); }

    Kind kind() const { return kind_; }
    // The token text; empty for cookies.
    const std::string& tokenText() const { return token_; }

private:
    RequestAuth(Kind kind, std::string token) : kind_(kind), token_(std::move(token)) {}

    Kind kind_;
    std::string token_;
};

}  // namespace tallyglass
