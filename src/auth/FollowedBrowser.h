#pragma once

#include <filesystem>
#include <string>

namespace tallyglass {

// The browser profile a stored web session was imported from, kept with the session's
// identity so the next refreshes can take the browser's renewed session over. Another
// import, a sign-in window or a disconnect replaces the identity and so ends the following.
struct FollowedBrowser {
    // How the command line names the profile ("firefox:default-esr").
    std::string profile;
    // The profile's cookie database as it was found at the import.
    std::filesystem::path cookieDatabase;
    // databaseStamp() of it, taken just before the read the stored session came from.
    std::string stamp;

    // What identifies the database's version without opening it: the stamps of the file
    // and of its -wal and -journal companions (where SQLite keeps writes not yet folded
    // in), as one text. A few stat calls.
    static std::string databaseStamp(const std::filesystem::path& database);

    friend bool operator==(const FollowedBrowser&, const FollowedBrowser&) = default;
};

}  // namespace tallyglass
