#pragma once

#include <string>
#include <string_view>

namespace tallyglass::ClaudeTextCase {

// The text with its first letter upper-cased and the rest lower-cased ("MAX" -> "Max").
std::string capitalizedFirst(std::string_view text);

// Every word capitalised as above, words being runs between white space
// ("weekly opus" -> "Weekly Opus"); the white space is kept as it is.
std::string capitalizedWords(std::string_view text);

}  // namespace tallyglass::ClaudeTextCase
