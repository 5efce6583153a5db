#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tallyglass::Base64Text {

// Decodes base64 in either alphabet ("+/" or the URL-safe "-_"), with or without "="
// padding; none for any other character or an impossible length.
std::optional<std::string> decode(std::string_view text);

}  // namespace tallyglass::Base64Text
