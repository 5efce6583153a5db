#pragma once

#include <string>

// Completion scripts for bash, zsh and fish, written from the option table: every option,
// and for the ones with values the services, themes and formats (comma lists completed
// item by item) or paths.
namespace tallyglass::ShellCompletions {

// Installed as share/bash-completion/completions/tallyglass; defines _tallyglass.
std::string bash();
// Installed as share/zsh/vendor-completions/_tallyglass.
std::string zsh();
// Installed as share/fish/vendor_completions.d/tallyglass.fish.
std::string fish();

}  // namespace tallyglass::ShellCompletions
