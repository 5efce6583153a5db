// The chain of sign-ins: which source a refresh uses, what it does when one is refused
// or unusable, pinning; and, end to end with the real readers and the real Claude
// adapter, a running model following Claude Code's credentials file without touching it.

#include "ModelTestKit.h"
#include "support/ModelKit.h"

#include "app/AppModel.h"
#include "app/signin/SignInChain.h"
#include "app/store/SettingsStore.h"
#include "auth/CookieStore.h"
#include "model/ProviderError.h"
#include "net/HTTPSession.h"
#include "providers/claude/ClaudeProvider.h"
#include "support/FileText.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iomanip>
#include <map>
#include <mutex>

namespace tallyglass {
namespace {

using test::pumpUntil;

SignInCredential source(SignInSourceKind kind, std::optional<std::string> unusable = std::nullopt) {
    SignInCredential credential;
    credential.source.provider = ProviderID::claude;
    credential.source.kind = kind;
    credential.source.place = std::string(rawValue(kind));
    credential.source.unusableReason = std::move(unusable);
    return credential;
}

// Answers by the kind of sign-in it is given: a snapshot, or the error the test set.
class AnswerBySource final : public UsageProviderBox {
public:
    std::map<SignInSourceKind, ProviderError> errors;

    ProviderID id() const override { return ProviderID::claude; }
    ProviderSnapshot fetchSnapshot(const SignInCredential& credential, std::stop_token) const override {
        {
            std::lock_guard lock(mutex_);
            asked_.push_back(credential.source.kind);
        }
        if (const auto error = errors.find(credential.source.kind); error != errors.end()) throw error->second;
        return test::snapshotOf(ProviderID::claude, 0.5, Date{700'000'000});
    }
    std::vector<SignInSourceKind> asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    mutable std::mutex mutex_;
    mutable std::vector<SignInSourceKind> asked_;
};

const ProviderError refused = ProviderError::authRequired("Session expired \u2014 click Connect to sign in again.");

TEST(SignInChainTest, AutomaticPassesOverWhatCannotBeUsedAndWhatIsRefused) {
    AnswerBySource adapter;
    adapter.errors.emplace(SignInSourceKind::storedSession, refused);
    const std::vector<SignInCredential> found{
        source(SignInSourceKind::storedSession),
        source(SignInSourceKind::claudeCode,
               "Claude Code's sign-in expired at 14:05; it renews the next time you run claude."),
        source(SignInSourceKind::claudeCode)};

    const SignInChain::Outcome outcome = SignInChain::run(adapter, found, std::nullopt, {});

    ASSERT_TRUE(outcome.snapshot);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(adapter.asked(), (std::vector{SignInSourceKind::storedSession, SignInSourceKind::claudeCode}))
        << "no request is made with an expired sign-in";
    ASSERT_TRUE(outcome.source);
    EXPECT_EQ(outcome.source->kind, SignInSourceKind::claudeCode);
    EXPECT_EQ(outcome.sources.size(), 3u);
    ASSERT_FALSE(outcome.snapshot->notes.empty());
    EXPECT_EQ(outcome.snapshot->notes.front(), "Your claude.ai session has ended; using Claude Code's sign-in.");
}

TEST(SignInChainTest, WhatEndsTheRefreshAndWhatItSays) {
    struct Case {
        const char* name;
        std::vector<SignInCredential> found;
        std::map<SignInSourceKind, ProviderError> errors;
        std::optional<SignInSourceKind> pinned;
        std::vector<SignInSourceKind> asked;
        std::optional<std::string> error;  // none: figures
        bool notSetUp = false;
    };
    const std::string expired = "Claude Code's sign-in expired at 14:05; it renews the next time you run claude.";
    const Case cases[] = {
        {"nothing found: nothing asked", {}, {}, std::nullopt, {}, std::nullopt, true},
        {"only an expired tool", {source(SignInSourceKind::claudeCode, expired)}, {}, std::nullopt, {}, expired},
        {"a refused session, then an expired tool: the session's own text",
         {source(SignInSourceKind::storedSession), source(SignInSourceKind::claudeCode, expired)},
         {{SignInSourceKind::storedSession, refused}},
         std::nullopt,
         {SignInSourceKind::storedSession},
         refused.errorDescription()},
        {"a network failure is not passed over",
         {source(SignInSourceKind::storedSession), source(SignInSourceKind::claudeCode)},
         {{SignInSourceKind::storedSession, ProviderError::serverError(503)}},
         std::nullopt,
         {SignInSourceKind::storedSession},
         ProviderError::serverError(503).errorDescription()},
        // A refusal that is not about the sign-in would meet the next source too, and
        // "was refused" would send the user to sign in again for nothing.
        {"a tool's refusal not about the sign-in: the service's words, nothing more tried",
         {source(SignInSourceKind::claudeCode), source(SignInSourceKind::storedSession)},
         {{SignInSourceKind::claudeCode,
           ProviderError::httpError(403, "Usage reporting is off for your organization.")}},
         std::nullopt,
         {SignInSourceKind::claudeCode},
         "Usage reporting is off for your organization."},
        {"pinned, a refusal not about the sign-in",
         {source(SignInSourceKind::storedSession), source(SignInSourceKind::claudeCode)},
         {{SignInSourceKind::claudeCode,
           ProviderError::httpError(403, "Usage reporting is off for your organization.")}},
         SignInSourceKind::claudeCode,
         {SignInSourceKind::claudeCode},
         "Usage reporting is off for your organization."},
        {"pinned: the other sources are not tried",
         {source(SignInSourceKind::storedSession), source(SignInSourceKind::claudeCode)},
         {{SignInSourceKind::claudeCode, refused}},
         SignInSourceKind::claudeCode,
         {SignInSourceKind::claudeCode},
         "Claude Code's sign-in was refused by Claude."},
        {"pinned to a source that is gone",
         {source(SignInSourceKind::storedSession)},
         {},
         SignInSourceKind::claudeCode,
         {},
         "Claude Code's sign-in was not found \u2014 choose Automatic or sign in again."},
        {"pinned and working",
         {source(SignInSourceKind::storedSession), source(SignInSourceKind::claudeCode)},
         {},
         SignInSourceKind::claudeCode,
         {SignInSourceKind::claudeCode},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerBySource adapter;
        adapter.errors = c.errors;
        const SignInChain::Outcome outcome = SignInChain::run(adapter, c.found, c.pinned, {});
        EXPECT_EQ(adapter.asked(), c.asked);
        EXPECT_EQ(outcome.notSetUp, c.notSetUp);
        if (!c.error) {
            EXPECT_TRUE(outcome.snapshot || c.notSetUp);
            EXPECT_FALSE(outcome.error);
            continue;
        }
        EXPECT_FALSE(outcome.snapshot);
        ASSERT_TRUE(outcome.error);
        try {
            std::rethrow_exception(outcome.error);
        } catch (const ProviderError& error) {
            EXPECT_EQ(error.errorDescription(), *c.error);
        }
    }
}

// --- end to end: the real readers, the real adapter, a running model ---

struct FileState {
    std::string bytes;
    timespec modified{};
    mode_t mode = 0;
    bool operator==(const FileState& other) const {
        return bytes == other.bytes && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec && mode == other.mode;
    }
};

FileState stateOf(const std::filesystem::path& file) {
    struct stat info {};
    ::stat(file.c_str(), &info);
    return FileState{test::fileText(file), info.st_mtim, info.st_mode};
}

class SignInChainModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(home / ".claude");
        server.serveFixture("/api/oauth/usage", "claude/oauth-usage.json");
    }

    // Claude Code's credentials file as Claude Code writes it (mode 0600, one line).
    void writeClaudeCode(const std::string& token, double expiresAtMilliseconds) {
        const std::filesystem::path file = home / ".claude" / ".credentials.json";
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << R"({"claudeAiOauth":{"accessToken":")" << token << R"(","refreshToken":"sk-ant-ort01-)"
                << token.substr(13) << R"(","expiresAt":)" << std::fixed << std::setprecision(0)
                << expiresAtMilliseconds
                << R"(,"scopes":["user:inference","user:profile","user:sessions:claude_code"],"subscriptionType":"max","rateLimitTier":"default_claude_max_20x"}})";
        }
        std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }

    std::unique_ptr<AppModel> makeModel(ProviderTable table) {
        // The sign-ins are found as the program finds them, in the tools' files.
        AppModel::AccountStores stores = test::quietStores();
        stores.findSignIns = {};
        stores.tools = [this] {
            ToolEnvironment environment = test::noTools(home);
            environment.now = [this] { return clock->now(); };
            return environment;
        };
        return std::make_unique<AppModel>(std::nullopt, settings, cookies, std::move(table), clock, stores);
    }

    bool refreshed(AppModel& model, ProviderID id) {
        bool done = false;
        model.refresh(id, [&] { done = true; });
        return pumpUntil([&] { return done; });
    }

    test::TempFolder folder;
    const std::filesystem::path home = folder.path() / "home";
    SettingsStore settings{folder.path() / "settings.json"};
    CookieStore cookies{folder.path() / "cookies.txt", nullptr};
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    test::LoopbackServer server;
};

TEST_F(SignInChainModelTest, ARunningModelFollowsClaudeCodesFileAndNeverChangesIt) {
    const double later = (clock->now().timeIntervalSince1970() + 3600) * 1000;
    writeClaudeCode("sk-ant-oat01-firstTokenAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", later);
    const std::filesystem::path file = home / ".claude" / ".credentials.json";
    auto model = makeModel(makeProviderTable(std::make_shared<HTTPSession>(), ProviderOrigins::allAt(server.url())));

    FileState before = stateOf(file);
    ASSERT_TRUE(refreshed(*model, ProviderID::claude));
    const ProviderStatus& status = model->status(ProviderID::claude);
    ASSERT_TRUE(status.snapshot) << status.error.value_or("");
    EXPECT_EQ(status.snapshot->plan, "Max 20\u00d7");  // the tier in the file says 20×
    ASSERT_TRUE(status.source);
    EXPECT_EQ(status.source->kind, SignInSourceKind::claudeCode);
    EXPECT_EQ(stateOf(file), before) << "read only: bytes, time and mode as they were";

    // Claude Code renews its token; the next refresh of the same model sends the new one.
    writeClaudeCode("sk-ant-oat01-renewedTokenBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB", later + 3'600'000);
    before = stateOf(file);
    ASSERT_TRUE(refreshed(*model, ProviderID::claude));
    const auto requests = server.requests("/api/oauth/usage");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer sk-ant-oat01-firstTokenAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer sk-ant-oat01-renewedTokenBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB");
    EXPECT_EQ(stateOf(file), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home / ".claude"), {}), 1)
        << "nothing was created beside it";
}

TEST_F(SignInChainModelTest, AServiceWithoutAnySignInIsNotAsked) {
    auto model = makeModel(makeProviderTable(std::make_shared<HTTPSession>(), ProviderOrigins::allAt(server.url())));
    ASSERT_TRUE(refreshed(*model, ProviderID::claude));

    const ProviderStatus& status = model->status(ProviderID::claude);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(status.notSetUp);
    EXPECT_FALSE(status.error) << "no \"Session expired\" for a session that never was";
    EXPECT_FALSE(status.snapshot);
    EXPECT_EQ(model->statusText(ProviderID::claude), "Not set up yet \u2014 click to connect");

    // An expired sign-in is there, so the service is set up; nothing is sent with it.
    writeClaudeCode("sk-ant-oat01-expiredTokenCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC",
                    (clock->now().timeIntervalSince1970() - 60) * 1000);
    ASSERT_TRUE(refreshed(*model, ProviderID::claude));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(model->status(ProviderID::claude).notSetUp);
    ASSERT_TRUE(model->status(ProviderID::claude).error);
    EXPECT_NE(model->status(ProviderID::claude).error->find("expired"), std::string::npos)
        << *model->status(ProviderID::claude).error;
}

TEST_F(SignInChainModelTest, APinnedChoiceIsKeptAndUsedAlone) {
    writeClaudeCode("sk-ant-oat01-pinnedTokenDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD",
                    (clock->now().timeIntervalSince1970() + 3600) * 1000);
    auto model = makeModel(makeProviderTable(std::make_shared<HTTPSession>(), ProviderOrigins::allAt(server.url())));
    model->setPinnedSource(ProviderID::claude, SignInSourceKind::storedSession);
    ASSERT_TRUE(pumpUntil([&] { return !model->status(ProviderID::claude).isLoading; }));

    EXPECT_TRUE(server.requests().empty()) << "Claude Code's sign-in is not tried";
    ASSERT_TRUE(model->status(ProviderID::claude).error);
    EXPECT_EQ(*model->status(ProviderID::claude).error,
              "Your claude.ai session was not found \u2014 choose Automatic or sign in again.");

    // Kept in the settings (written on a worker): another model over the same file reads
    // the same choice.
    ASSERT_TRUE(model->flushSaves());
    auto again = makeModel(makeProviderTable(std::make_shared<HTTPSession>(), ProviderOrigins::allAt(server.url())));
    EXPECT_EQ(again->pinnedSource(ProviderID::claude), SignInSourceKind::storedSession);
    again->setPinnedSource(ProviderID::claude, std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return !again->status(ProviderID::claude).isLoading; }));
    EXPECT_EQ(again->pinnedSource(ProviderID::claude), std::nullopt);
    EXPECT_TRUE(again->status(ProviderID::claude).snapshot);
}

}  // namespace
}  // namespace tallyglass
