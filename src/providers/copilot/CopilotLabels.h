#pragma once

#include <string>
#include <string_view>

namespace tallyglass {

// Turns the service's identifiers (quota keys, plan names) into display words.
class CopilotLabels {
public:
    CopilotLabels() = delete;

    // "_" becomes a space, then each space-separated word gets an upper-case first
    // letter and lower-case rest: premium_models -> "Premium Models". Only ASCII letters
    // change case; other bytes (UTF-8 sequences included) are kept as they are.
    static std::string titled(std::string_view identifier);
};

}  // namespace tallyglass
