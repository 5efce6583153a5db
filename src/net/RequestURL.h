#pragma once

#include "net/URLQueryItem.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallyglass {

// The URL a request goes to: `url` parsed as an absolute http or https URL, its query
// replaced by `query` when that is not empty. No URL when `url` does not parse.
//
// Names and values are percent-encoded byte by byte (everything but letters, digits and
// "-._~"), so a value can never add a parameter ("&"), end the query ("#") or be read
// as a space ("+").
std::optional<std::string> requestURL(std::string_view url, const std::vector<URLQueryItem>& query);

// The encoding used for one query name or value.
std::string percentEncodedQueryComponent(std::string_view text);

}  // namespace tallyglass
