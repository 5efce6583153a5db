#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tallyglass {

// The user's saved state ("snapshot.v2.<service>", "usage.history.v1", "app.theme") as
// one JSON object in one file. Every call reads the file afresh, so the tray program and
// a command-line run never work from a stale copy of each other's writes.
//
// Nothing here reports an error: a missing, unreadable or corrupt file reads as every key
// absent, and a write that fails leaves the previous file as it was. Before a write
// replaces a corrupt file, that file is kept beside it as "<name>.corrupt".
//
// Not thread-safe; the tray program uses it from the main thread only.
class SettingsStore {
public:
    explicit SettingsStore(std::filesystem::path file);

    // $XDG_CONFIG_HOME/tallyglass/settings.json ($XDG_CONFIG_HOME defaults to ~/.config).
    static std::filesystem::path defaultFile();

    const std::filesystem::path& file() const { return file_; }

    std::optional<nlohmann::json> value(std::string_view key) const;
    // Why the file's contents cannot be used, for the user; none when it reads as
    // settings or does not exist yet (every key is then simply absent).
    std::optional<std::string> problem() const;
    // Writes atomically (temporary file in the same folder, fsync, rename), mode 0600,
    // creating missing folders with mode 0700.
    void setValue(std::string_view key, nlohmann::json value);
    void remove(std::string_view key);

private:
    std::filesystem::path file_;
};

}  // namespace tallyglass
