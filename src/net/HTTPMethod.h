#pragma once

#include <string_view>

namespace tallyglass {

enum class HTTPMethod { get, post };

// "GET", "POST": the method token sent on the request line.
std::string_view rawValue(HTTPMethod method);

}  // namespace tallyglass
