#pragma once

#include "net/TransportError.h"

#include <string>
#include <string_view>

namespace tallyglass {

// What a person would say about a transfer that did not complete, naming the host of
// `url`: "Can't reach claude.ai — check your connection.", "claude.ai took too long to
// answer.", "The secure connection to claude.ai failed.". libcurl's own text stays with
// the error as its detail, for a bug report. A failure that already reads plainly (a
// response over the size cap) keeps its text.
std::string transportFailureText(const TransportError& error, std::string_view url);

// The host part of a URL ("claude.ai"); the URL itself when it has none.
std::string hostOf(std::string_view url);

}  // namespace tallyglass
