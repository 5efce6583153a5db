#pragma once

#include "model/ProviderID.h"

#include <optional>
#include <string>
#include <vector>

namespace tallyglass {

// What the command line asks of the helper:
//     tallyglass-signin <service>          the sign-in window (claude, cursor, openai)
//     tallyglass-signin --clear <service>  delete the service's session cookies, no window
struct SignInRequest {
    ProviderID provider = ProviderID::claude;
    bool clear = false;

    friend bool operator==(const SignInRequest&, const SignInRequest&) = default;
};

// No value for anything else (Copilot has no sign-in window).
std::optional<SignInRequest> parseSignInArguments(const std::vector<std::string>& arguments);

// The helper's whole program: 0 on success, 1 when the clearing failed, 2 for a usage error.
int runSignInCommand(int argc, char** argv);

}  // namespace tallyglass
