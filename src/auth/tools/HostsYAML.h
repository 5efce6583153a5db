#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tallyglass {

// The little of YAML the GitHub CLI writes to hosts.yml: nested maps by indentation, with
// plain or quoted scalar values and comments. Anything else (lists, flow style, anchors,
// tabs) makes the text unreadable rather than half-read.
struct HostsYAML {
    std::optional<std::string> value{};
    std::map<std::string, HostsYAML, std::less<>> children{};

    // The child at `key`, or none.
    const HostsYAML* child(std::string_view key) const;
    // The scalar of the child at `key`; none when absent or empty.
    std::optional<std::string> text(std::string_view key) const;

    static std::optional<HostsYAML> parse(std::string_view text);
};

}  // namespace tallyglass
