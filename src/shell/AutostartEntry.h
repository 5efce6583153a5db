#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace tallyglass {

// A failed write or removal of the autostart file, with a text for the user.
class AutostartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The XDG autostart entry behind "Start at login": a desktop file in the user's autostart
// folder that desktops run at login. It starts after the panel (the tray host) when the
// desktop knows how, a few seconds late elsewhere, and without a busy cursor.
class AutostartEntry {
public:
    AutostartEntry(std::filesystem::path file, std::string executable);

    // $XDG_CONFIG_HOME/autostart/app.tallyglass.desktop ($XDG_CONFIG_HOME defaults to
    // ~/.config), named like the application's desktop entry.
    static std::filesystem::path defaultFile();
    // The name earlier versions wrote, in the same folder.
    static constexpr const char* oldFileName = "tallyglass.desktop";

    const std::filesystem::path& file() const { return file_; }

    bool isEnabled() const;
    // Writes the file atomically, or removes it. Throws AutostartError; the previous file
    // stays as it was then.
    void setEnabled(bool enabled);

    // Moves an entry written under `oldFile` to file() so "Start at login" stays on after
    // the rename, with any edits the user made to it; when both exist the old one only
    // starts a second copy that exits at once, so it goes. Returns whether anything
    // moved. Throws AutostartError; the old file then stays.
    bool migrateFrom(const std::filesystem::path& oldFile);

    // The file's text for `executable` (an absolute path).
    static std::string contents(const std::string& executable);
    // `argument` as one argument of a desktop file's Exec key: quoted when it needs it,
    // with the quoting and the string escaping that the Desktop Entry format asks for.
    // Throws AutostartError for text that cannot be written there (a line break).
    static std::string execArgument(const std::string& argument);

private:
    std::filesystem::path file_;
    std::string executable_;
};

}  // namespace tallyglass
