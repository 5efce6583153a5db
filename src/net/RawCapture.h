#pragma once

#include "model/ProviderID.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallyglass {

// Bodies the program could not use, kept on this machine for diagnosis: one file per
// provider and endpoint outcome, "<provider>-<name>.json" in the captures folder.
namespace RawCapture {

// $XDG_DATA_HOME/tallyglass/captures (default ~/.local/share/...), resolved on first use.
const std::filesystem::path& dir();

// The capture file name: provider raw value, "-", the name with "/" (and NUL) turned
// into "_", then ".json". Always a single path component inside dir().
std::string fileName(ProviderID provider, std::string_view name);

// Writes `data` to the capture file, replacing an older one (folder 0700, file 0600).
// Credentials are redacted first (see redactedSecrets): secret-bearing JSON members,
// token-shaped strings, echoed Authorization/Cookie values and each of `secrets` (the
// values the request carried); a body with none is written byte for byte. With `error`
// (a decoding failure's text) a "Parse failed" line is logged. Never throws: a failed
// write is only logged.
void dump(ProviderID provider, std::string_view name, std::string_view data,
          std::optional<std::string_view> error = std::nullopt, const std::vector<std::string>& secrets = {}) noexcept;

// Receives each log line. The default writes "app.tallyglass.rawcapture: <line>" to
// standard error; the app installs its own to route lines into its logging. An empty
// function restores the default.
using LogSink = std::function<void(std::string_view line)>;
void setLogSink(LogSink sink);

}  // namespace RawCapture

}  // namespace tallyglass
