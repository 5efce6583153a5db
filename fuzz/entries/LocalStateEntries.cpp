/*
 * Fuzz entries for what the app reads from its own storage: snapshot JSON, usage history, the
 * settings file, a cookies file, identities.json, a Firefox profiles.ini and ISO dates. The
 * file-based entries write the bytes into one per-process scratch folder through freshFile.
 * freshFile first deletes the previous file and its corrupt copies, so each run sees only its own
 * input. Each entry checks a round trip or an invariant and throws FuzzFinding when it breaks.
 */
#include "EntryGroups.h"
#include "FuzzFinding.h"
#include "SnapshotChecks.h"

#include "app/store/SettingsStore.h"
#include "app/store/SnapshotCache.h"
#include "app/store/ThemeStore.h"
#include "auth/BrowserIdentityStore.h"
#include "auth/CookieStore.h"
#include "auth/CookiesFile.h"
#include "auth/browsers/BrowserDiscovery.h"
#include "model/Decoder.h"
#include "model/UsageHistory.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace tallyglass::fuzz {
namespace {

namespace fs = std::filesystem;

// One private folder per process for the file-reading entries, removed at exit.
const fs::path& scratchFolder() {
    struct Folder {
        fs::path path;
        Folder() {
            std::string pattern = (fs::temp_directory_path() / "tallyglass-fuzz-XXXXXX").string();
            // mkdtemp replaces the XXXXXX in place and creates the folder. A failure throws out of
            // the first entry that needs the folder.
            if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
            path = pattern;
        }
        ~Folder() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    };
    // Created on the first call; at process exit its whole tree is removed, with errors ignored.
    static const Folder folder;
    return folder.path;
}

// Where unreadable settings were kept aside ("<name>.corrupt-<time>").
std::vector<fs::path> corruptCopies(const fs::path& file) {
    std::vector<fs::path> copies;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(file.parent_path(), ignored)) {
        // Matches the file's own name plus ".corrupt" as a prefix, so "settings.json.corrupt-…"
        // counts but other files' copies do not.
        if (entry.path().filename().string().starts_with(file.filename().string() + ".corrupt")) {
            copies.push_back(entry.path());
        }
    }
    return copies;
}

fs::path freshFile(const std::string& name, std::string_view bytes) {
    const fs::path file = scratchFolder() / name;
    std::error_code ignored;
    fs::remove(file, ignored);
    // Copies left by an earlier input would break settingsFile's check that exactly one copy
    // exists.
    for (const fs::path& copy : corruptCopies(file)) fs::remove(copy, ignored);
    // Binary mode passes NUL bytes and line ends into the file unchanged.
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return file;
}

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void snapshotText(std::string_view bytes) {
    if (const auto snapshot = ProviderSnapshot::fromJSONText(bytes)) exerciseSnapshot(*snapshot);
    if (const auto snapshots = ProviderSnapshot::arrayFromJSONText(bytes)) {
        for (const ProviderSnapshot& snapshot : *snapshots) exerciseSnapshot(snapshot);
    }
}

void historyJSON(std::string_view bytes) {
    nlohmann::json document;
    try {
        // Bytes that are not JSON end the run. Any parsed value, whatever its shape, goes on to
        // fromJSON.
        document = parseJSON(bytes);
    } catch (const DecodingError&) {
        return;
    }
    UsageHistory history = UsageHistory::fromJSON(document);
    if (UsageHistory::fromJSON(history.toJSON()) != history) {
        throw FuzzFinding("a history does not survive its own JSON form");
    }
    for (const auto& [key, points] : history.series) {
        // Only keys holding a bar whose part before it names a known provider get a burn rate.
        // "a|b|c" splits at the first bar into "a" and "b|c".
        const auto bar = key.find('|');
        if (bar == std::string::npos) continue;
        if (const auto provider = providerIDFromRawValue(key.substr(0, bar))) {
            (void)history.burnRatePerHour(*provider, key.substr(bar + 1));
        }
    }
    // Recording prunes every series, by age, by length and by count.
    ProviderSnapshot snapshot;
    snapshot.fetchedAt = Date{700'000'000};
    // Builds one half-used window per barred key, labelled with the text after the bar. Keys
    // without a bar get none.
    for (const auto& [key, points] : history.series) {
        const auto bar = key.find('|');
        if (bar == std::string::npos) continue;
        QuotaWindow window;
        window.label = key.substr(bar + 1);
        window.usedFraction = 0.5;
        snapshot.windows.push_back(window);
    }
    history.record(snapshot, snapshot.fetchedAt);
}

// Reading every key of a settings file, then saving one, must never lose what the file
// held: a readable file keeps its other keys, an unreadable one is kept aside whole.
void settingsFile(std::string_view bytes) {
    const fs::path file = freshFile("settings.json", bytes);
    // Constructing the store reads the file as written. The reads below touch every provider's
    // cached snapshot, the stored history and the theme.
    SettingsStore settings(file);
    for (const ProviderID id : allProviderIDs) {
        if (const auto snapshot = SnapshotCache::load(settings, id)) exerciseSnapshot(*snapshot);
    }
    if (const auto history = settings.value("usage.history.v1")) (void)UsageHistory::fromJSON(*history);
    (void)ThemeStore::load(settings);

    std::optional<nlohmann::json> before;
    try {
        // before is set only when the bytes parse to a JSON object. Arrays, scalars and
        // unparseable text leave it empty and take the corrupt-copy check instead.
        if (nlohmann::json parsed = parseJSON(bytes); parsed.is_object()) before = std::move(parsed);
    } catch (const DecodingError&) {
    }
    settings.setValue("fuzz.marker", true);
    if (before) {
        nlohmann::json expected = *before;
        expected["fuzz.marker"] = true;
        // Every key the file held, plus the marker, must read back with its original value after
        // the save.
        for (auto item = expected.begin(); item != expected.end(); ++item) {
            const auto stored = settings.value(item.key());
            if (!stored || *stored != item.value()) {
                throw FuzzFinding("saving lost the settings key " + item.key());
            }
        }
    } else if (const std::vector<fs::path> aside = corruptCopies(file);
               aside.size() != 1 || fileText(aside[0]) != bytes) {
        throw FuzzFinding("saving over an unreadable settings file did not keep it aside");
    }
}

// Whatever survives parsing is a sendable cookie and survives the file's own round trip.
void cookiesText(std::string_view bytes) {
    const std::vector<Cookie> cookies = CookiesFile::parse(bytes);
    for (const Cookie& cookie : cookies) {
        if (!CookiesFile::isRepresentable(cookie)) throw FuzzFinding("parsed an unwritable cookie");
    }
    // Serializing the parsed list and parsing it again must give back an equal list.
    if (CookiesFile::parse(CookiesFile::serialize(cookies)) != cookies) {
        throw FuzzFinding("cookies do not survive their own file form");
    }
    // The same bytes are read again as a file by the store. For each sample URL, its Cookie header
    // must hold no CR or LF, since either would break the request head.
    const CookieStore store(freshFile("cookies.txt", bytes), nullptr);
    for (const std::string_view url :
         {"https://claude.ai/api/organizations", "https://chatgpt.com/", "http://cursor.com/api/usage?user=1"}) {
        const std::string header = store.cookieHeader(url);
        if (header.find_first_of("\r\n") != std::string::npos) {
            throw FuzzFinding("a Cookie header holds a line break");
        }
        (void)store.value("lastActiveOrg", url);
    }
}

// Whatever identities.json holds (deep nesting, wrong types, a huge text), a read gives
// a header-safe User-Agent or none, and a write for one service keeps the others'.
void identitiesJSON(std::string_view bytes) {
    const fs::path file = freshFile("identities.json", bytes);
    BrowserIdentityStore identities(file);
    std::map<ProviderID, std::optional<std::string>> before;
    for (const ProviderID id : allProviderIDs) {
        const std::optional<std::string> agent = identities.userAgent(id);
        if (agent &&
            (agent->find_first_of("\r\n") != std::string::npos || agent->find_first_not_of(' ') == std::string::npos)) {
            throw FuzzFinding("a stored User-Agent that cannot be a header was used");
        }
        before[id] = agent;
    }
    // When the write for cursor fails the check ends there. Otherwise every other provider must
    // read back exactly what it read before.
    if (!identities.setUserAgent(ProviderID::cursor, "Fuzz Agent")) return;
    for (const ProviderID id : allProviderIDs) {
        if (id != ProviderID::cursor && identities.userAgent(id) != before[id]) {
            throw FuzzFinding("saving one identity changed another");
        }
    }
}

// A profiles.ini of any shape lists each real profile folder once and at most the cap.
void profilesINI(std::string_view bytes) {
    const fs::path home = scratchFolder() / "home";
    const fs::path root = home / ".mozilla/firefox";
    std::error_code ignored;
    // A real profile folder exists, and profiles.ini is written into the same fake home, so
    // entries that name it can resolve.
    fs::create_directories(root / "one.default", ignored);
    freshFile("home/.mozilla/firefox/profiles.ini", bytes);
    const BrowserDiscovery::Result found = BrowserDiscovery::scan(home);
    std::set<fs::path> folders;
    for (const BrowserProfile& profile : found.profiles) {
        // Folders are compared after weakly_canonical, so two spellings of one path count as a
        // single folder.
        if (!folders.insert(fs::weakly_canonical(profile.folder, ignored)).second) {
            throw FuzzFinding("one profile folder was listed twice");
        }
    }
    if (found.profiles.size() > BrowserDiscovery::maximumProfiles) throw FuzzFinding("more profiles than the cap");
}

void isoDate(std::string_view bytes) {
    // Only a parsed date is checked; no date for an unreadable text is the designed answer. A NaN
    // or infinite interval is a finding.
    if (const auto date = DecodingStyle::parseISO(bytes);
        date && !std::isfinite(date->timeIntervalSinceReferenceDate)) {
        throw FuzzFinding("parseISO gave a date that is not finite");
    }
}

constexpr std::array entries{
    FuzzEntry{"snapshot-json", &snapshotText}, FuzzEntry{"history-json", &historyJSON},
    FuzzEntry{"settings-file", &settingsFile}, FuzzEntry{"cookies-txt", &cookiesText},
    FuzzEntry{"parse-iso", &isoDate},          FuzzEntry{"identities-json", &identitiesJSON},
    FuzzEntry{"profiles-ini", &profilesINI},
};

}  // namespace

std::span<const FuzzEntry> localStateEntries() { return entries; }

}  // namespace tallyglass::fuzz
