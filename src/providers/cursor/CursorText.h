#pragma once

#include <string>
#include <string_view>

// Small text rules shared by the Cursor records.
namespace tallyglass::CursorText {

// Every whitespace-separated word with its first letter upper-case (title case) and the
// rest lower-case: "pro plus" -> "Pro Plus", "pro_plus" -> "Pro_plus" (an underscore does
// not start a word).
std::string capitalized(std::string_view text);
// The text lower-cased letter by letter.
std::string lowercased(std::string_view text);
// Every "_" replaced by a space: "past_due" -> "past due".
std::string underscoresAsSpaces(std::string_view text);

// "42% used" (printf "%.0f%% used", independent of the process locale).
std::string percentUsed(double percent);
// "$19.99" (printf "$%.2f", independent of the process locale).
std::string dollars(double amount);

}  // namespace tallyglass::CursorText
