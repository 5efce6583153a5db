// What a status bar gets from --status --format waybar, and when a following bar's line
// would change with the clock alone.

#include "ModelTestKit.h"

#include "app/cli/CommandLine.h"
#include "app/cli/StatusReport.h"
#include "app/store/SettingsStore.h"
#include "app/store/SnapshotCache.h"
#include "app/store/UsageStore.h"
#include "model/StatusSummary.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace tallyglass {
namespace {

using Statuses = std::map<ProviderID, ProviderStatus>;

Statuses withSnapshot(ProviderID id, double used, Date fetchedAt) {
    Statuses statuses;
    for (const ProviderID each : allProviderIDs) statuses[each];
    statuses[id].snapshot = test::snapshotOf(id, used, fetchedAt);
    return statuses;
}

TEST(StatusBar, WaybarClassPercentageAndAlt) {
    const Date now = Date::fromTimeIntervalSince1970(1'800'000'000);
    struct Row {
        const char* name;
        double used;
        double ageSeconds;
        const char* expectedClass;
        int percentage;
    };
    const Row rows[] = {
        {"half left is normal", 0.4, 0, "normal", 40},
        {"half used warns", 0.5, 0, "warning", 50},
        {"a fifth left is critical", 0.8, 0, "critical", 80},
        {"overdrawn is critical and reads 100", 1.3, 0, "critical", 100},
        {"figures just under 20 minutes old", 0.8, 1199, "critical", 80},
        {"older figures are stale, whatever their level", 0.8, 1201, "stale", 80},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto document = StatusReport::waybar(
            withSnapshot(ProviderID::cursor, row.used, now.addingTimeInterval(-row.ageSeconds)), now);
        EXPECT_EQ(document["class"], row.expectedClass);
        EXPECT_EQ(document["percentage"], row.percentage);
        EXPECT_EQ(document["alt"], "cursor");
    }
    const auto error = StatusReport::waybar(withSnapshot(ProviderID::cursor, 0.4, now), now, "unreadable");
    EXPECT_EQ(error["class"], "error");
    EXPECT_EQ(error["tooltip"], "unreadable");
}

TEST(StatusBar, NextChangeIsTheCountdownsNextMinuteOrTurningStale) {
    const Date now = Date::fromTimeIntervalSince1970(1'800'000'000);
    const auto resettingIn = [&](double seconds, double ageSeconds = 0) {
        Statuses statuses = withSnapshot(ProviderID::claude, 0.5, now.addingTimeInterval(-ageSeconds));
        statuses[ProviderID::claude].snapshot->windows[0].resetsAt = now.addingTimeInterval(seconds);
        const std::optional<Date> next = StatusReport::nextChange(statuses, now);
        return next ? std::optional<double>(next->timeIntervalSince(now)) : std::nullopt;
    };
    EXPECT_DOUBLE_EQ(*resettingIn(7'530), 30);  // 2h05m30s: 2h04m in 30 s
    EXPECT_DOUBLE_EQ(*resettingIn(7'500.5), 0.5);
    EXPECT_DOUBLE_EQ(*resettingIn(30), 29);                         // 0h00m until under a second
    EXPECT_DOUBLE_EQ(*resettingIn(86'400 + 100), 100);              // the countdown appears
    EXPECT_DOUBLE_EQ(*resettingIn(3 * 86'400), 1'200);              // only turning stale is ahead
    EXPECT_DOUBLE_EQ(*resettingIn(7'530, 1'190), 10);               // stale before the next minute
    EXPECT_DOUBLE_EQ(*resettingIn(3 * 86'400, 1'300), 2 * 86'400);  // already stale
    EXPECT_FALSE(resettingIn(-10, 1'300));                          // stale, and the reset is past
    EXPECT_FALSE(StatusReport::nextChange({}, now));
}

// The tray saves each snapshot with the sign-in that served it; --status, which reads only
// the settings file, names that sign-in in the tooltip exactly as the tray's tooltip does.
TEST(StatusBar, TooltipNamesTheSignInTheCachedFiguresCameFrom) {
    test::TempFolder folder;
    const std::filesystem::path file = folder.path() / "settings.json";
    const Date now = Date::now();
    const SignInSource claudeCode{.provider = ProviderID::claude,
                                  .kind = SignInSourceKind::claudeCode,
                                  .place = "~/.claude/.credentials.json",
                                  .account = "ada@example.com"};
    const SignInSource session{.provider = ProviderID::cursor, .kind = SignInSourceKind::storedSession};
    const SignInSource environment{
        .provider = ProviderID::copilot, .kind = SignInSourceKind::environment, .place = "$GITHUB_TOKEN"};
    const ProviderSnapshot claude = test::snapshotOf(ProviderID::claude, 0.834, now);
    {
        // The tray's own write path.
        SettingsStore settings(file);
        UsageStore store(settings, [](const UsageHistory&) {});
        store.saveSnapshot(ProviderID::claude, claude, claudeCode);
        store.saveSnapshot(ProviderID::cursor, test::snapshotOf(ProviderID::cursor, 0.55, now), session);
        store.saveSnapshot(ProviderID::copilot, test::snapshotOf(ProviderID::copilot, 0.2, now), environment);
        ASSERT_TRUE(store.flush());
    }
    {
        // An entry from a newer build, naming a kind this one does not know: the figures
        // stand without a name.
        SettingsStore settings(file);
        nlohmann::json newer = SnapshotCache::entry(test::snapshotOf(ProviderID::openai, 0.1, now), std::nullopt);
        newer["signInSource"] = {{"kind", "some-future-tool"}, {"name", "Future"}};
        settings.setValue(SnapshotCache::key(ProviderID::openai), newer);
    }

    const auto waybar = [&] {
        std::vector<std::string> words{"tallyglass", "--status", "--format", "waybar"};
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        CommandLineSeams seams;
        seams.settingsFile = file;
        std::ostringstream out, err;
        const int status = runCommandLine(
            int(words.size()), argv.data(), out, err, [](int, char**) { return 7; }, seams);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(err.str(), "");
        return nlohmann::json::parse(out.str());
    };
    const auto document = waybar();
    EXPECT_EQ(document["tooltip"],
              "Claude: Pro \u00b7 Weekly 17% left \u00b7 via Claude Code\n"
              "Copilot: Pro \u00b7 Weekly 80% left \u00b7 via $GITHUB_TOKEN\n"
              "Cursor: Pro \u00b7 Weekly 45% left\n"
              "ChatGPT: Pro \u00b7 Weekly 90% left");

    // The same words as the tray's tooltip, from the same code.
    std::map<ProviderID, ProviderStatus> tray;
    tray[ProviderID::claude].snapshot = claude;
    tray[ProviderID::claude].source = claudeCode;
    EXPECT_EQ(toolTip(tray, now),
              "Cl 17% \u00b7 via Claude Code\n"
              "Claude: Pro \u00b7 Weekly 17% left \u00b7 via Claude Code");

    // What an older build reads of the entry: the snapshot, the extra member passed over.
    const SettingsStore settings(file);
    const std::optional<nlohmann::json> stored = settings.value(SnapshotCache::key(ProviderID::claude));
    ASSERT_TRUE(stored);
    EXPECT_EQ(ProviderSnapshot::fromJSONText(stored->dump()), claude);
    EXPECT_EQ(
        (*stored)["signInSource"],
        (nlohmann::json{{"kind", "claude-code"}, {"name", "Claude Code"}, {"place", "~/.claude/.credentials.json"}}))
        << "a description only: no account, no secret";
    EXPECT_EQ(SnapshotCache::loadSource(settings, ProviderID::claude)->kind, SignInSourceKind::claudeCode);
    EXPECT_FALSE(SnapshotCache::loadSource(settings, ProviderID::openai));
}

}  // namespace
}  // namespace tallyglass
