#pragma once

#include "auth/LocalFile.h"
#include "auth/tools/ToolCredential.h"
#include "auth/tools/ToolEnvironment.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Small pieces every reader of a tool's sign-in shares.
namespace tallyglass::ToolReading {

// How a path is shown: "~/.claude/.credentials.json" below the home folder, else as is.
std::string shownPath(const std::filesystem::path& file, const std::filesystem::path& home);

// The text member `key` of an object; none when absent, null or not text.
std::optional<std::string> text(const nlohmann::json& object, std::string_view key);

// A token as a request may carry it in a header: not empty, no spaces, no control
// characters (which could end the header and add another), printable ASCII only.
bool isSendable(std::string_view token);

// `token` without the white space around it, as a pasted token is taken: a token stored
// by hand (`secret-tool store` keeps the newline `echo` adds) is the same token.
std::string trimmed(std::string_view token);

// A source that cannot be used, and why; it carries no secret.
ToolCredential unusable(SignInSource source, std::string reason);

// The reason for a file that could not be read ("… is not a regular file; it is not read.").
std::string fileProblem(const LocalFile::JSONReading& reading, const std::string& place);

// A folder's stamp (its time says when its listing last changed); none when it is not a
// folder. Taken before a listing, so a change during the listing is seen next time.
std::optional<LocalFile::Stamp> folderStamp(const std::filesystem::path& folder);

// A folder named by an environment variable (CLAUDE_CONFIG_DIR, CODEX_HOME, …) if set,
// else `fallback` below the home folder.
std::filesystem::path folderFrom(const ToolEnvironment& environment, const std::string& variable,
                                 const std::filesystem::path& fallback);

}  // namespace tallyglass::ToolReading
