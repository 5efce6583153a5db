#include "ProgramHome.h"

#include "ProxyTrap.h"

#include "model/ProviderID.h"
#include "model/ProviderSnapshot.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace tallyglass::bench {
namespace {

std::string readFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The settings file's content: each snapshot under "snapshot.v2.<service>", in the form
// the program itself writes (decoded and encoded again, so the cache is what a real
// refresh would have left).
std::string cachedSettings() {
    const std::optional<std::vector<ProviderSnapshot>> snapshots =
        ProviderSnapshot::arrayFromJSONText(readFile(previewSnapshotsFile()));
    if (!snapshots || snapshots->empty()) throw std::runtime_error("the preview snapshots cannot be read");
    nlohmann::json settings = nlohmann::json::object();
    for (const ProviderSnapshot& snapshot : *snapshots) {
        settings["snapshot.v2." + std::string(rawValue(snapshot.provider))] = snapshot.toJSON();
    }
    return settings.dump();
}

}  // namespace

std::filesystem::path previewSnapshotsFile() {
    return std::filesystem::path(TALLYGLASS_FIXTURES) / "preview" / "snapshots.json";
}

ProgramHome::ProgramHome(bool cachedSnapshots) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tallyglass-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    root_ = pattern;
    for (const char* folder : {"config/tallyglass", "data", "cache", "run"}) {
        std::filesystem::create_directories(root_ / folder);
    }
    // The runtime folder must be private, or Qt complains about it on stderr.
    ::chmod((root_ / "run").c_str(), 0700);
    if (cachedSnapshots) {
        const std::filesystem::path file = root_ / "config" / "tallyglass" / "settings.json";
        std::ofstream settings(file, std::ios::binary);
        settings << cachedSettings();
        if (!settings.flush()) throw std::runtime_error("cannot write " + file.string());
        ::chmod(file.c_str(), 0600);
    }
}

ProgramHome::~ProgramHome() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::map<std::string, std::string> ProgramHome::environment(const ProxyTrap& trap) const {
    std::map<std::string, std::string> variables{
        {"HOME", (root_ / "home").string()},
        {"XDG_CONFIG_HOME", (root_ / "config").string()},
        {"XDG_DATA_HOME", (root_ / "data").string()},
        {"XDG_CACHE_HOME", (root_ / "cache").string()},
        {"XDG_RUNTIME_DIR", (root_ / "run").string()},
        {"NO_PROXY", ""},
        {"no_proxy", ""},
    };
    // Every spelling curl reads, so no request of the program can reach a real service.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        variables[name] = trap.url();
    }
    return variables;
}

}  // namespace tallyglass::bench
