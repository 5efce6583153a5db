#pragma once

#include "net/HTTPHeaders.h"

#include <string>

namespace tallyglass {

// The final response of a transfer (after redirects): status, its header fields and
// the whole body. A status of 0 means the peer did not answer in HTTP.
struct HTTPResponse {
    int status = 0;
    HTTPHeaders headers;
    std::string body;
};

}  // namespace tallyglass
