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
};

}  // namespace tallyglass
