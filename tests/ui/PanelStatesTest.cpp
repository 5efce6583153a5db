// The states a user meets between a first launch and a working service, each checked on
// every surface that speaks of it: the card, the header, `--status` and `--refresh`. A
// state is told where it belongs and nowhere else: a refused import is not stale figures,
// a locked keyring does not ask for a new token, a settings file set aside stops being
// news once a save has worked.

#include "MenuBarContentViewTestKit.h"
#include "RenderHarness.h"
#include "support/ModelKit.h"

#include "app/cli/CommandLine.h"
#include "app/store/SnapshotCache.h"
#include "auth/KeychainError.h"
#include "model/DateTexts.h"
#include "model/ProviderError.h"
#include "providers/copilot/CopilotProvider.h"
#include "ui/card/ErrorBanner.h"
#include "ui/card/ProviderCard.h"
#include "ui/controls/PlainTextButton.h"
#include "ui/panel/PanelHeader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tallyglass {
namespace {

namespace fs = std::filesystem;
using test::ScriptedProvider;
using test::waitUntil;

// A Chromium key source whose keyring is locked.
class LockedKeyring final : public ChromiumKeySource {
public:
    Lookup password(std::string_view, std::string_view browserName) override {
        return {.password = std::nullopt,
                .error = "the keyring holding " + std::string(browserName) + "'s key is locked"};
    }
};

// One service's world: a settings file, scripted adapters, a keyring, and the panel.
struct World {
    test::TempFolder folder;
    fs::path settingsFile = folder.path() / "settings.json";
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    CookieStore cookies{folder.path() / "cookies.txt", nullptr};
    std::function<std::string()> readToken = []() -> std::string { throw KeychainError::notFound(); };
    std::map<ProviderID, std::shared_ptr<ScriptedProvider>> fakes;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MenuBarContentView> view;

    void cache(ProviderID id) {
        SettingsStore store(settingsFile);
        SnapshotCache::save(store, id, test::snapshotOf(id, 0.2, clock->current));
    }

    // The session a user who connected Claude keeps in cookies.txt.
    void signInToClaude() {
        ASSERT_TRUE(cookies.replaceSession(
            ProviderID::claude, {Cookie{.name = "sessionKey", .value = "sk-ant-sid01-test", .domain = ".claude.ai"}}));
    }

    void launch(ProviderID selected) {
        // The sign-ins are found as the program finds them: the stored ones, the tools'.
        AppModel::AccountStores stores = test::quietStores();
        stores.findSignIns = {};
        stores.gitHubKeyring.read = readToken;
        stores.browsers.home = folder.path() / "home";
        stores.browsers.makeKeySource = [] { return std::make_unique<LockedKeyring>(); };
        stores.tools = [this] { return test::noTools(folder.path() / "home"); };
        settings = std::make_unique<SettingsStore>(settingsFile);
        model = std::make_unique<AppModel>(std::nullopt, *settings, cookies,
                                           test::scriptedTable({allProviderIDs.begin(), allProviderIDs.end()}, fakes),
                                           clock, stores);
        model->setSelectedTab(selected);
        view = std::make_unique<MenuBarContentView>(*model);
        view->show();
    }

    // Refreshes `id` and answers with `answer` (a snapshot or an error).
    void refresh(ProviderID id, const std::function<void(ScriptedProvider&, int call)>& answer) {
        const int call = fakes[id]->calls();
        bool done = false;
        model->refresh(id, [&] { done = true; });
        // A refresh whose only sign-in cannot be used (a locked keyring) asks nobody.
        ASSERT_TRUE(waitUntil([&] { return done || fakes[id]->calls() > call; }));
        if (fakes[id]->calls() > call) answer(*fakes[id], call);
        ASSERT_TRUE(waitUntil([&] { return done; }));
        QCoreApplication::processEvents();
    }
};

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

Outcome runCommand(World& world, std::vector<std::string> words,
                   const std::function<void(ScriptedProvider&, int call)>& answer) {
    words.insert(words.begin(), "tallyglass");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    CommandLineSeams seams;
    seams.settingsFile = world.settingsFile;
    seams.cookies = &world.cookies;
    seams.tools = [&] { return test::noTools(world.folder.path() / "home"); };
    seams.home = world.folder.path() / "home";
    seams.makeProviders = [&](std::shared_ptr<HTTPSession>) {
        ProviderTable table;
        for (const ProviderID id : allProviderIDs) {
            auto fake = std::make_shared<ScriptedProvider>(id);
            answer(*fake, 0);  // answered before it is asked
            table[id] = fake;
        }
        return table;
    };
    std::ostringstream out, err;
    const int status = runCommandLine(int(words.size()), argv.data(), out, err, {}, seams);
    return {status, out.str(), err.str()};
}

const std::string sessionExpired = "Session expired \u2014 click Connect to sign in again.";
const std::string notSetUp = "Not set up yet \u2014 no sign-in for Claude was found";
const std::string keyringLocked = "The system keyring is locked \u2014 unlock it, then refresh.";

struct Row {
    const char* name = "";
    ProviderID provider{};
    // Brings the world into the state.
    std::function<void(World&)> reach{};
    // What the service says to a refresh from the command line afterwards.
    // Run once the panel is gone, before the command line's turn.
    std::function<void(World&)> beforeCommands{};
    std::function<void(ScriptedProvider&, int call)> answer{};

    ProviderCardBody body{};
    std::optional<std::string> banner{};  // a part of its message
    bool stale = false;
    bool reconnect = false;
    bool tryAgain = false;
    std::string header{};  // a part of the status line
    std::string status{};  // --status's line: a part of it
    std::string statusErr{};
    int refreshExit = 0;
    std::string refreshOut{};  // a part of it
    std::string refreshErr{};  // a part of it
};

TEST(PanelStatesTest, EachStateIsToldOnEverySurfaceWhereItBelongs) {
    DateTexts::setOverrides({"en_US", "UTC"});
    const auto succeed = [](ProviderID id) {
        return [id](ScriptedProvider& fake, int call) { fake.succeed(call, test::snapshotOf(id, 0.2, Date::now())); };
    };
    const auto expire = [](ScriptedProvider& fake, int call) {
        fake.fail(call, ProviderError::authRequired(sessionExpired));
    };
    const auto locked = [](ScriptedProvider& fake, int call) {
        fake.fail(call, CopilotProvider::tokenError(KeychainError::aclMismatch()));
    };

    // Never connected and disconnected look alike everywhere: nothing is left behind, and
    // with no sign-in anywhere the service is not asked.
    const auto notConnected = [expire](const char* name, std::function<void(World&)> reach) {
        return Row{.name = name,
                   .provider = ProviderID::claude,
                   .reach = std::move(reach),
                   .answer = expire,
                   .body = ProviderCardBody::invitation,
                   .header = "Not connected",
                   .status = "\u2014",
                   .refreshExit = 1,
                   .refreshOut = "Claude: " + notSetUp};
    };

    const Row rows[] = {
        notConnected("never connected", [](World& w) { w.launch(ProviderID::claude); }),
        notConnected("disconnected",
                     [](World& w) {
                         w.signInToClaude();
                         w.cache(ProviderID::claude);
                         w.launch(ProviderID::claude);
                         bool done = false;
                         w.model->disconnect(ProviderID::claude, [&] { done = true; });
                         ASSERT_TRUE(waitUntil([&] { return done; }));
                     }),
        {.name = "refused by the service",
         .provider = ProviderID::claude,
         .reach =
             [expire](World& w) {
                 w.signInToClaude();
                 w.cache(ProviderID::claude);
                 w.launch(ProviderID::claude);
                 w.refresh(ProviderID::claude, expire);
             },
         .answer = expire,
         .body = ProviderCardBody::invitation,
         .banner = sessionExpired,
         .reconnect = true,
         .header = sessionExpired,
         .status = "\u2014",
         .refreshExit = 1,
         .refreshOut = "Claude: " + sessionExpired},
        {.name = "keyring locked",
         .provider = ProviderID::copilot,
         .reach =
             [locked](World& w) {
                 w.cache(ProviderID::copilot);
                 w.readToken = []() -> std::string { throw KeychainError::aclMismatch(); };
                 w.launch(ProviderID::copilot);
                 w.refresh(ProviderID::copilot, locked);
             },
         .answer = locked,
         .body = ProviderCardBody::snapshot,
         .banner = keyringLocked,
         .stale = true,
         .tryAgain = true,
         .header = "Stale \u2014 " + keyringLocked,
         .status = "Co 80%",
         .refreshExit = 1,
         // The command line reads the real keyring, which holds no token here.
         .refreshOut = "Copilot: Not set up yet"},
        {.name = "import refused by a locked keyring",
         .provider = ProviderID::claude,
         .reach =
             [succeed](World& w) {
                 w.signInToClaude();
                 w.launch(ProviderID::claude);
                 w.refresh(ProviderID::claude, succeed(ProviderID::claude));
                 const fs::path profile = w.folder.path() / "home" / ".config" / "chromium" / "Default";
                 fs::create_directories(profile);
                 fs::copy_file(fs::path(TALLYGLASS_FIXTURES) / "browsers" / "chromium-v11" / "Cookies",
                               profile / "Cookies");
                 BrowserProfile chromium{.browser = Browser::chromium,
                                         .name = "Person 1",
                                         .folder = profile,
                                         .cookieDatabase = profile / "Cookies"};
                 w.model->useBrowserSignIn(ProviderID::claude, chromium);
                 ASSERT_TRUE(waitUntil([&] { return w.model->status(ProviderID::claude).signInProblem.has_value(); }));
                 QCoreApplication::processEvents();
             },
         .answer = succeed(ProviderID::claude),
         .body = ProviderCardBody::snapshot,
         .banner = "locked",
         .header = "Updated ",
         .status = "Cl 80%"},
        {.name = "corrupt settings set aside",
         .provider = ProviderID::claude,
         .reach =
             [succeed](World& w) {
                 std::ofstream(w.settingsFile) << "{\"snapshot.v2.claude\": {\"provider\": 7";
                 w.signInToClaude();
                 w.launch(ProviderID::claude);
                 w.refresh(ProviderID::claude, succeed(ProviderID::claude));
                 // The saves go out on a worker: the first sets the file aside, a later one
                 // clears the header.
                 ASSERT_TRUE(waitUntil([&] { return w.settings->setAsideNotice().has_value(); }));
                 w.clock->current = w.clock->current.addingTimeInterval(300);
                 w.refresh(ProviderID::claude, succeed(ProviderID::claude));
                 ASSERT_TRUE(waitUntil([&] { return w.model->localStateProblems().empty(); }));
                 // Where the copy went stays a hover away.
                 EXPECT_NE(
                     w.view->header()->toolTip().indexOf(QStringLiteral("was not valid settings; it was kept as")), -1)
                     << w.view->header()->toolTip().toStdString();
             },
         // The command line meets a corrupt file of its own.
         .beforeCommands =
             [](World& w) { std::ofstream(w.settingsFile) << "{\"snapshot.v2.claude\": {\"provider\": 7"; },
         .answer = succeed(ProviderID::claude),
         .body = ProviderCardBody::snapshot,
         .header = "Updated ",
         .status = "\u2014",
         .statusErr = "is not valid settings.",
         .refreshOut = "Claude: Pro",
         .refreshErr = "was not valid settings; it was kept as"},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        row.reach(world);
        ASSERT_TRUE(world.view);

        ProviderCard* card = world.view->card();
        ASSERT_EQ(card->providerID(), row.provider);
        EXPECT_EQ(card->bodyKind(), row.body);
        ErrorBanner* banner = card->banner();
        EXPECT_EQ(banner != nullptr, row.banner.has_value());
        if (banner != nullptr && row.banner) {
            EXPECT_NE(banner->message().indexOf(QString::fromStdString(*row.banner)), -1)
                << banner->message().toStdString();
            EXPECT_EQ(banner->isStale(), row.stale);
            EXPECT_EQ(banner->reconnectButton() != nullptr, row.reconnect);
            EXPECT_EQ(banner->tryAgainButton() != nullptr, row.tryAgain);
        }
        const std::string header = world.view->header()->statusLine().toStdString();
        EXPECT_NE(header.find(row.header), std::string::npos) << header;
        world.view.reset();
        world.model.reset();
        if (row.beforeCommands) row.beforeCommands(world);

        const Outcome status = runCommand(world, {"--status"}, row.answer);
        EXPECT_EQ(status.status, 0);
        EXPECT_NE(status.out.find(row.status), std::string::npos) << status.out;
        if (row.statusErr.empty()) {
            EXPECT_EQ(status.err, "");
        } else {
            EXPECT_NE(status.err.find(row.statusErr), std::string::npos) << status.err;
        }

        const Outcome refresh =
            runCommand(world, {"--refresh", "--providers", std::string(rawValue(row.provider))}, row.answer);
        EXPECT_EQ(refresh.status, row.refreshExit) << refresh.out << refresh.err;
        EXPECT_NE(refresh.out.find(row.refreshOut), std::string::npos) << refresh.out;
        if (row.refreshErr.empty()) {
            EXPECT_EQ(refresh.err, "");
        } else {
            EXPECT_NE(refresh.err.find(row.refreshErr), std::string::npos) << refresh.err;
        }
    }
    DateTexts::setOverrides({});
}

}  // namespace
}  // namespace tallyglass
