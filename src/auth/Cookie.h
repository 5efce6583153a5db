#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tallyglass {

// One HTTP cookie as a browser keeps it. `domain` is kept as stored (".claude.ai" or
// "claude.ai"); a cookie without `expires` lasts for the browser session.
struct Cookie {
    std::string name{};
    std::string value{};
    std::string domain{};
    std::string path = "/";
    bool secure = false;
    bool httpOnly = false;
    std::optional<int64_t> expires{};  // seconds since 1970

    friend bool operator==(const Cookie&, const Cookie&) = default;
};

}  // namespace tallyglass
