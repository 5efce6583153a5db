/*
 * Reads and writes the XDG autostart desktop file: isEnabled checks that the file exists,
 * setEnabled writes or removes it, and migrateFrom moves an entry found under an older name.
 * contents builds the file's text, and execArgument encodes the executable for the Exec key in two
 * layers: first Exec's own quoting, then the string escaping of the key's value.
 */
#include "shell/AutostartEntry.h"

#include "auth/PrivateFiles.h"

#include <cerrno>
#include <system_error>

namespace tallyglass {

AutostartEntry::AutostartEntry(std::filesystem::path file, std::string executable)
    : file_(std::move(file)), executable_(std::move(executable)) {}

std::filesystem::path AutostartEntry::defaultFile() {
    return PrivateFiles::configHome() / "autostart" / "app.tallyglass.desktop";
}

// With the error_code overload, a failed check (no permission, missing folder) returns false, so
// it reads as off instead of throwing.
bool AutostartEntry::isEnabled() const {
    std::error_code error;
    return std::filesystem::is_regular_file(file_, error);
}

void AutostartEntry::setEnabled(bool enabled) {
    std::error_code error;
    if (!enabled) {
        // A file that is already absent is not an error here, so turning off an entry that is
        // already off succeeds.
        std::filesystem::remove(file_, error);
        if (error) throw AutostartError("Could not remove " + file_.string() + ": " + error.message());
        return;
    }
    // Built first, so a path with a line break throws before any folder or file is created.
    const std::string text = contents(executable_);
    if (!PrivateFiles::ensureFolder(file_.parent_path())) {
        throw AutostartError("Could not create " + file_.parent_path().string() + ": " +
                             std::generic_category().message(errno));
    }
    if (!PrivateFiles::writeAtomically(file_, text)) {
        throw AutostartError("Could not write " + file_.string() + ": " + std::generic_category().message(errno));
    }
}

bool AutostartEntry::migrateFrom(const std::filesystem::path& oldFile) {
    std::error_code error;
    // Returning false here means nothing was moved.
    if (oldFile == file_ || !std::filesystem::is_regular_file(oldFile, error)) return false;
    if (isEnabled()) {
        std::filesystem::remove(oldFile, error);
    } else {
        std::filesystem::rename(oldFile, file_, error);
    }
    if (error)
        throw AutostartError("Could not move " + oldFile.string() + " to " + file_.string() + ": " + error.message());
    return true;
}

std::string AutostartEntry::contents(const std::string& executable) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=tallyglass\n"
           "Comment=AI coding-service allowances in the tray\n"
           "Exec=" +
           execArgument(executable) +
           "\n"
           "Icon=tallyglass\n"
           "Terminal=false\n"
           "StartupNotify=false\n"
           "X-GNOME-Autostart-enabled=true\n"
           "X-GNOME-Autostart-Delay=5\n"
           "X-KDE-autostart-after=panel\n"
           "X-MATE-Autostart-Delay=5\n";
}

std::string AutostartEntry::execArgument(const std::string& argument) {
    static constexpr std::string_view reserved = " \t\"'\\><~|&;$*?#()`=";
    // An empty argument is still quoted ("") so that it stays one argument.
    bool needsQuotes = argument.empty();
    std::string quoted;
    for (const char c : argument) {
        if (c == '\n' || c == '\r') throw AutostartError("The program's path contains a line break");
        if (reserved.find(c) != std::string_view::npos) needsQuotes = true;
        // Inside quotes these four take a backslash; '%' starts a field code everywhere.
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        // Doubled as "%%", so no field code is read.
        if (c == '%') quoted += '%';
        quoted += c;
    }
    if (needsQuotes) quoted = '"' + quoted + '"';
    // The key's value is a string, whose own escape character is the backslash too.
    std::string escaped;
    // Example: a\b gets a backslash before its backslash and is quoted as "a\\b"; this pass
    // doubles each backslash again, giving "a\\\\b".
    for (const char c : quoted) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace tallyglass
