#pragma once

#include "net/HTTPHeaders.h"

#include <optional>
#include <string>

namespace tallyglass {

// A request ready to send: what makeRequest built from an Endpoint.
struct HTTPRequest {
    std::string method = "GET";
    std::string url;
    HTTPHeaders headers;
    std::optional<std::string> body;
    // A request carrying a token: a redirect is followed only within the request's own
    // origin (scheme, host and port); one that leads elsewhere ends the transfer with the
    // redirect response itself, and the other origin receives nothing at all.
    bool sameOriginRedirectsOnly = false;
};

}  // namespace tallyglass
