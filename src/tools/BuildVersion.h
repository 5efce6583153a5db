#pragma once

#include <string>
#include <string_view>

namespace tallyglass::BuildVersion {

// "0.1.0 (abc1234)": the project version, then the commit the build was configured from.
std::string text();

// The same from given parts; an empty part is written "?", so "? (?)" when both are unknown.
std::string text(std::string_view shortVersion, std::string_view buildIdentifier);

}  // namespace tallyglass::BuildVersion
