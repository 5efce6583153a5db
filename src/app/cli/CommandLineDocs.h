#pragma once

#include <string>
#include <string_view>

// The command line's documentation, all made from the option table: the --help text and
// the manual page say the same thing because they are written from the same rows.
namespace tallyglass::CommandLineDocs {

// The --help text, wrapped for an 80-column terminal.
std::string usage();

// tallyglass(1) in man(7) markup. `date` is the release date (YYYY-MM-DD).
std::string manPage(std::string_view version, std::string_view date);

// What each waybar "class" value means, as (value, sentence) pairs in severity order.
struct ClassMeaning {
    std::string_view value;
    std::string_view meaning;
};
inline constexpr ClassMeaning waybarClasses[] = {
    {"normal", "the most pressing window has more than half left, or nothing is measured yet"},
    {"warning", "at most half left, or the service itself warns"},
    {"critical", "at most a fifth left, or the service itself says it is critical"},
    {"stale",
     "the figures shown are older than 20 minutes: the tray program is not running or "
     "cannot reach the service"},
    {"error", "the settings file holding the figures cannot be read"},
};

}  // namespace tallyglass::CommandLineDocs
