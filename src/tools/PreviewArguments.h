#pragma once

#include <optional>
#include <string>
#include <vector>

// Reading the preview run's options. Every option is matched exactly and only its first
// occurrence counts; the program path (argument 0) is searched like the other arguments.
namespace tallyglass::PreviewArguments {

// The argument after the first one equal to `flag`; none when the flag is absent or last.
std::optional<std::string> value(const std::string& flag, const std::vector<std::string>& arguments);

// value() split at every comma, empty pieces dropped, the others unchanged (no trimming).
std::vector<std::string> list(const std::string& flag, const std::vector<std::string>& arguments);

}  // namespace tallyglass::PreviewArguments
