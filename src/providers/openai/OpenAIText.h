#pragma once

// Small text rules the ChatGPT records share: the service sends plan names, billing
// periods and surface keys as lower-case identifiers that are shown as titles.

#include <string>
#include <string_view>

namespace tallyglass::openai {

// ASCII lower-casing; other bytes (UTF-8 sequences) are kept as they are.
std::string lowercased(std::string_view text);

// Each whitespace-separated word with its first letter upper-cased and the rest
// lower-cased ("team workspace" -> "Team Workspace"); the spacing is kept.
std::string capitalizedWords(std::string_view text);

// printf "%.1f" of value, at any magnitude.
std::string oneDecimal(double value);
// printf "%.0f": a whole number of any magnitude, without grouping.
std::string wholeNumber(double value);

}  // namespace tallyglass::openai
