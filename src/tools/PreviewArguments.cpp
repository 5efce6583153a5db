/*
 * Finds the argument that follows a flag and, for list options, splits that value at commas,
 * keeping only the non-empty pieces.
 */
#include "tools/PreviewArguments.h"

#include <algorithm>

namespace tallyglass::PreviewArguments {

std::optional<std::string> value(const std::string& flag, const std::vector<std::string>& arguments) {
    const auto found = std::find(arguments.begin(), arguments.end(), flag);
    if (found == arguments.end() || std::next(found) == arguments.end()) return std::nullopt;
    return *std::next(found);
}

std::vector<std::string> list(const std::string& flag, const std::vector<std::string>& arguments) {
    std::vector<std::string> pieces;
    const std::optional<std::string> text = value(flag, arguments);
    if (!text) return pieces;
    std::size_t start = 0;
    while (start <= text->size()) {
        // A missing comma (npos) is capped at the size, so the last piece ends at the text's end;
        // "a,,b" gives "a" and "b", and start then passes the size, which ends the loop.
        const std::size_t comma = std::min(text->find(',', start), text->size());
        if (comma > start) pieces.push_back(text->substr(start, comma - start));
        start = comma + 1;
    }
    return pieces;
}

}  // namespace tallyglass::PreviewArguments
