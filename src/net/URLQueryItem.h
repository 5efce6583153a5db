#pragma once

#include <optional>
#include <string>

namespace tallyglass {

// One query parameter. An item without a value is written as its name alone ("?flag").
struct URLQueryItem {
    std::string name{};
    std::optional<std::string> value{};

    friend bool operator==(const URLQueryItem&, const URLQueryItem&) = default;
};

}  // namespace tallyglass
