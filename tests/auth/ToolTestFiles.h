#pragma once

// Shared by the tests of the developer tools' sign-in readers: tokens shaped like the
// tools', an environment pointing at a scratch home, a deadline for reads that could hang,
// and a record of every file below a folder to prove nothing was touched.

#include "auth/BrowserTestFiles.h"
#include "auth/tools/ToolCredential.h"
#include "auth/tools/ToolEnvironment.h"
#include "auth/tools/ToolExpiry.h"
#include "model/Date.h"
#include "model/DateTexts.h"
#include "support/Base64URL.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallyglass::tooltest {

using browsertest::fileText;
using browsertest::TemporaryFolder;
using browsertest::writeFile;
namespace fs = std::filesystem;

// 2025-03-14T09:26:53Z, the clock every test reads.
inline constexpr Date testNow = Date::fromTimeIntervalSince1970(1741944413);

using test::base64URL;

// A JSON Web Token as the services sign them (RS256 header, unpadded base64url parts).
inline std::string jwt(const nlohmann::json& claims) {
    return base64URL(R"({"alg":"RS256","typ":"JWT","kid":"fixture"})") + "." + base64URL(claims.dump()) +
           ".c2lnbmF0dXJlLW5vdC1jaGVja2Vk";
}

// Seconds since 1970 of a moment relative to the test clock.
inline double unixTime(double secondsFromNow) { return testNow.timeIntervalSince1970() + secondsFromNow; }

// Claude Code's .credentials.json as it writes it: one line of JSON, expiresAt in
// milliseconds; `extra` adds members to claudeAiOauth (",\"subscriptionType\":\"max\"").
inline std::string claudeCodeFile(std::string_view accessToken, double expiresAtMs, std::string_view extra = "") {
    return std::string(R"({"claudeAiOauth":{"accessToken":")") + std::string(accessToken) +
           R"(","refreshToken":"sk-ant-ort01-fixtureRefreshToken","expiresAt":)" +
           std::to_string(static_cast<long long>(expiresAtMs)) +
           R"(,"scopes":["user:inference","user:profile","user:sessions:claude_code"])" + std::string(extra) + "}}";
}

struct FakeKeyring {
    std::map<std::pair<std::string, std::string>, KeyringAnswer> items{};
    int calls = 0;
};

inline ToolEnvironment environmentAt(const fs::path& home, std::map<std::string, std::string> variables = {},
                                     std::shared_ptr<FakeKeyring> keyring = nullptr) {
    auto clock = std::make_shared<Date>(testNow);
    return ToolEnvironment{
        .home = home,
        .variable = [variables = std::move(variables)](const std::string& name) -> std::optional<std::string> {
            const auto found = variables.find(name);
            if (found == variables.end() || found->second.empty()) return std::nullopt;
            return found->second;
        },
        .keyring = [keyring](const std::string& service, const std::string& username) -> KeyringAnswer {
            if (!keyring) return {};
            ++keyring->calls;
            const auto found = keyring->items.find({service, username});
            return found == keyring->items.end() ? KeyringAnswer{} : found->second;
        },
        .now = [] { return testNow; },
    };
}

// Runs `read` and returns its result, or fails the whole run if it has not returned
// within the deadline: a read that blocks (a FIFO, a held lock) must fail, not stall CI.
// The reading thread is joined before returning, never left to finish on its own: a test
// that forks next (an editor process) would otherwise fork while that thread may still
// hold the allocator's lock, and under AddressSanitizer (clang 14, which takes no lock
// around fork) the child then hangs in its first malloc.
template <class Read>
auto withinDeadline(Read read, std::chrono::seconds deadline = std::chrono::seconds(20)) -> decltype(read()) {
    using Result = decltype(read());
    std::packaged_task<Result()> task(std::move(read));
    auto result = task.get_future();
    std::thread reader(std::move(task));
    if (result.wait_for(deadline) != std::future_status::ready) {
        std::fprintf(stderr, "FAILED: a read did not return within %lld s\n", (long long)deadline.count());
        std::fflush(stderr);
        std::_Exit(1);
    }
    reader.join();
    return result.get();
}

// A tool's file written as `contents`, read back as a refresh would be offered it (shown as
// `place`, its expiry judged at the test clock): none when the reader found nothing. The
// credential must be of `kind`, for `provider`.
using ToolFileReader = std::optional<ToolCredential> (*)(const fs::path& file, const std::string& place);
inline std::optional<ToolCredential> readBack(ToolFileReader read, const fs::path& file, const std::string& place,
                                              const std::string& contents, ProviderID provider, SignInSourceKind kind) {
    writeFile(file, contents);
    const std::optional<ToolCredential> found = read(file, place);
    if (!found) return std::nullopt;
    ToolCredential credential = ToolExpiry::judged(*found, testNow);
    EXPECT_EQ(credential.source.provider, provider);
    EXPECT_EQ(credential.source.kind, kind);
    EXPECT_EQ(credential.source.place, place);
    return credential;
}

// A sparse file of `size` bytes that takes no room on disk.
inline void makeSparseFile(const fs::path& file, std::uint64_t size) {
    fs::create_directories(file.parent_path());
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(size)), 0);
    ::close(fd);
}

inline void makeFIFO(const fs::path& file) {
    fs::create_directories(file.parent_path());
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
}

// A scratch home folder, and dates written as in en_US, UTC (the texts the tests expect).
class ToolFilesTest : public ::testing::Test {
protected:
    void SetUp() override { DateTexts::setOverrides({.localeID = "en_US", .timeZoneID = "UTC"}); }
    void TearDown() override { DateTexts::setOverrides({}); }

    TemporaryFolder home;
};

// Every entry below a folder with its kind, bytes (regular files under 64 MB) and time.
struct TreeRecord {
    std::map<std::string, std::tuple<int, std::string, std::int64_t, std::int64_t>> entries{};
    friend bool operator==(const TreeRecord&, const TreeRecord&) = default;
};

inline TreeRecord recordTree(const fs::path& folder) {
    TreeRecord record;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        struct stat info {};
        ::lstat(it->path().c_str(), &info);
        const bool small = S_ISREG(info.st_mode) && info.st_size < (64 << 20);
        record.entries[it->path().string()] = {
            int(info.st_mode), small ? fileText(it->path()) : std::string(), std::int64_t(info.st_size),
            std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
    }
    return record;
}

// The entries that differ between two records, one a line ("" when none): what a
// failing comparison shows.
inline std::string changes(const TreeRecord& before, const TreeRecord& after) {
    std::string text;
    for (const auto& [path, entry] : after.entries) {
        const auto old = before.entries.find(path);
        if (old == before.entries.end()) {
            text += "added " + path + "\n";
        } else if (old->second != entry) {
            text += "changed " + path + (std::get<1>(old->second) != std::get<1>(entry) ? " (bytes)" : "") +
                    (std::get<3>(old->second) != std::get<3>(entry) ? " (time)" : "") + "\n";
        }
    }
    for (const auto& [path, entry] : before.entries) {
        if (!after.entries.count(path)) text += "removed " + path + "\n";
    }
    return text;
}

}  // namespace tallyglass::tooltest
