#pragma once

#include "net/HTTPMethod.h"
#include "net/URLQueryItem.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tallyglass {

// One request as an adapter describes it; the HTTP client does the rest.
struct Endpoint {
    HTTPMethod method = HTTPMethod::get;
    // Absolute URL: the service origin plus the path.
    std::string url{};
    // When not empty, replaces any query already in `url`.
    std::vector<URLQueryItem> query{};
    // Request body bytes, sent as they are.
    std::optional<std::string> body{};
    // Extra request headers; each replaces an earlier header of the same name
    // (compared without regard to case), so an endpoint may override Accept.
    std::map<std::string, std::string> headers{};
    // Short name of the endpoint, used in error texts and capture file names ("me").
    std::string captureName{};
};

}  // namespace tallyglass
