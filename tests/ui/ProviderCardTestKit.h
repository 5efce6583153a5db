#pragma once

// A provider card on a model with scripted adapters and a fake keyring: what the card
// tests build on. The keyring fake stands in for the Secret Service (its calls arrive on
// worker threads, like the real ones); one test covers the real keyring.

#include "RenderHarness.h"
#include "app/ModelTestKit.h"
#include "support/ModelKit.h"

#include "app/AppModel.h"
#include "app/signin/GitHubToken.h"
#include "app/store/SettingsStore.h"
#include "auth/CookieStore.h"
#include "auth/KeychainError.h"
#include "auth/KeychainStore.h"
#include "model/ProviderError.h"
#include "ui/card/ProviderCard.h"
#include "ui/card/ProviderCardServices.h"
#include "ui/theme/ThemeScope.h"

#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tallyglass::test {

// The keyring as the card sees it. Thread-safe. With `holdReads` set, every read waits
// until the test releases it.
class FakeKeyring {
public:
    std::string read(const std::string& key) {
        std::unique_lock lock(mutex_);
        ++reads_;
        changed_.wait(lock, [&] { return !holdReads_; });
        const auto found = items_.find(key);
        if (found == items_.end()) throw KeychainError::notFound();
        return found->second;
    }
    void save(const std::string& key, const std::string& value) {
        std::lock_guard lock(mutex_);
        items_[key] = value;
        saves_.emplace_back(key, value);
    }
    void remove(const std::string& key) {
        std::lock_guard lock(mutex_);
        items_.erase(key);
        removals_.push_back(key);
    }

    void store(const std::string& key, const std::string& value) {
        std::lock_guard lock(mutex_);
        items_[key] = value;
    }
    void holdReads(bool hold) {
        std::lock_guard lock(mutex_);
        holdReads_ = hold;
        changed_.notify_all();
    }
    int reads() const {
        std::lock_guard lock(mutex_);
        return reads_;
    }
    std::vector<std::pair<std::string, std::string>> saves() const {
        std::lock_guard lock(mutex_);
        return saves_;
    }
    std::vector<std::string> removals() const {
        std::lock_guard lock(mutex_);
        return removals_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::string> items_;
    std::vector<std::pair<std::string, std::string>> saves_;
    std::vector<std::string> removals_;
    int reads_ = 0;
    bool holdReads_ = false;
};

class ProviderCardTestBase {
public:
    // A model whose table holds scripted adapters for `withAdapters` only.
    std::unique_ptr<AppModel> makeModel(std::vector<ProviderID> withAdapters = {},
                                        std::optional<std::vector<ProviderSnapshot>> preview = std::nullopt) {
        AppModel::AccountStores stores = test::quietStores();
        // Every service signed in; with `toolSignIn` set, through that tool (as found in
        // the tool's file) rather than tallyglass's own stored sign-in.
        stores.findSignIns = [tool = toolSignIn](ProviderID provider) {
            std::vector<SignInCredential> found = test::signedInEverywhere()(provider);
            if (*tool) {
                found.front().source.kind = **tool;
                found.front().source.plan = "max";
            }
            return found;
        };
        const std::string key(KeychainStore::gitHubTokenKey);
        stores.gitHubKeyring = {
            .read = [keyring = keyring, key] { return keyring->read(key); },
            .save = [keyring = keyring, key](const std::string& token) { keyring->save(key, token); },
            .remove = [keyring = keyring, key] { keyring->remove(key); },
        };
        // The user's own browsers: none, unless a test lays some out here.
        stores.browsers.home = browserHome;
        return std::make_unique<AppModel>(std::move(preview), *settings, cookies,
                                          test::scriptedTable(withAdapters, fakes), clock, stores);
    }

    std::shared_ptr<std::optional<SignInSourceKind>> toolSignIn = std::make_shared<std::optional<SignInSourceKind>>();

    ProviderCardServices fakeServices() {
        return {
            .openURL = [this](const QUrl& url) { opened.push_back(url); },
        };
    }

    // The card inside a themed root as the panel hosts it, 364 points wide.
    struct Hosted {
        std::unique_ptr<PanelBackdrop> root;
        ProviderCard* card;
    };
    Hosted host(AppModel& model, ProviderID id, AppTheme theme = AppTheme::ultraviolet) {
        Hosted hosted{std::make_unique<PanelBackdrop>(), nullptr};
        ThemeScope::install(hosted.root.get(), theme);
        auto* layout = new QVBoxLayout(hosted.root.get());
        layout->setContentsMargins(18, 18, 18, 18);
        hosted.card = new ProviderCard(model, id, fakeServices(), hosted.root.get());
        layout->addWidget(hosted.card);
        return hosted;
    }

    // Settings without any cached snapshot; only while no model uses the old ones.
    void freshSettings() {
        settings =
            std::make_unique<SettingsStore>(folder.path() / ("settings-" + std::to_string(++settingsCount) + ".json"));
    }

    // Waits until the card's keyring question is answered (no read running).
    static bool settled(const ProviderCard& card) {
        return pumpUntil([&] {
            const GitHubToken* presence = card.tokenPresence();
            return presence == nullptr ||
                   (!presence->isReading() && presence->presence() != GitHubToken::Presence::unknown);
        });
    }

    // Runs the refresh of `id` to a success with `snapshot`.
    void succeed(AppModel& model, ProviderID id, const ProviderSnapshot& snapshot) {
        const int call = fakes.at(id)->calls();
        model.refresh(id);
        ASSERT_TRUE(pumpUntil([&] { return fakes.at(id)->calls() > call; }));
        fakes.at(id)->succeed(call, snapshot);
        ASSERT_TRUE(pumpUntil([&] { return !model.status(id).isLoading; }));
    }
    template <class E>
    void fail(AppModel& model, ProviderID id, E error) {
        const int call = fakes.at(id)->calls();
        model.refresh(id);
        ASSERT_TRUE(pumpUntil([&] { return fakes.at(id)->calls() > call; }));
        fakes.at(id)->fail(call, std::move(error));
        ASSERT_TRUE(pumpUntil([&] { return !model.status(id).isLoading; }));
    }

    TempFolder folder;
    std::unique_ptr<SettingsStore> settings = std::make_unique<SettingsStore>(folder.path() / "settings.json");
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    CookieStore cookies{folder.path() / "cookies.txt", nullptr};
    std::filesystem::path browserHome = folder.path() / "home";
    std::map<ProviderID, std::shared_ptr<ScriptedProvider>> fakes;
    std::shared_ptr<FakeKeyring> keyring = std::make_shared<FakeKeyring>();
    std::vector<QUrl> opened;
    int settingsCount = 0;
};

}  // namespace tallyglass::test
