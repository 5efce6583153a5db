#pragma once

// Fakes for driving the app model from a test: an adapter whose every fetch waits until
// the test answers it, a clock whose alarms the test fires by hand, and a bounded event
// pump for the model's queued results.

#include "app/refresh/RefreshClock.h"
#include "app/signin/SignInDiscovery.h"
#include "auth/tools/ToolEnvironment.h"
#include "model/CancellationError.h"
#include "model/ProviderSnapshot.h"
#include "model/ProviderTraits.h"
#include "providers/UsageProviderBox.h"

#include <QCoreApplication>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tallyglass::test {

// Runs the main thread's events until `done` holds; false after five seconds.
inline bool pumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Every fetchSnapshot call waits for the test's answer; a stop request ends it with
// CancellationError, as the real adapters do.
class ScriptedProvider final : public UsageProviderBox {
public:
    explicit ScriptedProvider(ProviderID id) : id_(id) {}

    ProviderID id() const override { return id_; }

    ProviderSnapshot fetchSnapshot(const SignInCredential& credential, std::stop_token stop) const override {
        std::unique_lock lock(mutex_);
        const int call = calls_++;
        credentials_.push_back(credential.source);
        changed_.notify_all();
        if (!changed_.wait(lock, stop, [&] { return answers_.contains(call); })) {
            ++cancelled_;
            throw CancellationError();
        }
        const Answer answer = answers_.at(call);
        if (answer.error) std::rethrow_exception(answer.error);
        return *answer.snapshot;
    }

    // Calls started so far.
    int calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    int cancelled() const {
        std::lock_guard lock(mutex_);
        return cancelled_;
    }
    // The sign-in each call was given, in order.
    std::vector<SignInSource> credentials() const {
        std::lock_guard lock(mutex_);
        return credentials_;
    }
    void succeed(int call, ProviderSnapshot snapshot) { answer(call, {std::move(snapshot), nullptr}); }
    template <class E>
    void fail(int call, E error) {
        failWith(call, std::make_exception_ptr(std::move(error)));
    }
    void failWith(int call, std::exception_ptr error) { answer(call, {std::nullopt, std::move(error)}); }

private:
    struct Answer {
        std::optional<ProviderSnapshot> snapshot;
        std::exception_ptr error;
    };
    void answer(int call, Answer answer) {
        std::lock_guard lock(mutex_);
        answers_[call] = std::move(answer);
        changed_.notify_all();
    }

    ProviderID id_;
    mutable std::mutex mutex_;
    mutable std::condition_variable_any changed_;
    mutable int calls_ = 0;
    mutable int cancelled_ = 0;
    mutable std::vector<SignInSource> credentials_;
    std::map<int, Answer> answers_;
};

// A finder for which every service is signed in with tallyglass's own stored session or
// token: what the model's tests assume unless they are about the chain itself.
inline SignInFinder signedInEverywhere() {
    return [](ProviderID provider) {
        SignInCredential credential;
        credential.source.provider = provider;
        credential.source.kind = traits(provider).signIn == SignInKind::token ? SignInSourceKind::storedToken
                                                                              : SignInSourceKind::storedSession;
        credential.source.place = "test";
        return std::vector<SignInCredential>{credential};
    };
}

// A computer where no developer tool has ever signed in: an empty home folder, no
// environment variables, a keyring without their items.
inline ToolEnvironment noTools(const std::filesystem::path& home) {
    ToolEnvironment environment;
    environment.home = home;
    environment.variable = [](const std::string&) { return std::optional<std::string>(); };
    environment.keyring = [](const std::string&, const std::string&) { return KeyringAnswer{}; };
    environment.now = [] { return Date::now(); };
    return environment;
}

// Time stands still until the test moves it; alarms wait until the test fires them.
class ManualClock final : public RefreshClock {
public:
    Date current{700'000'000};

    Date now() const override { return current; }

    std::unique_ptr<Alarm> sleep(double seconds, std::function<void()> wake) override {
        auto pending = std::make_shared<Pending>(Pending{seconds, std::move(wake), false});
        alarms_.push_back(pending);
        return std::make_unique<Handle>(pending);
    }

    // The pauses of the alarms that are still waiting, in the order they were set.
    std::vector<double> pendingPauses() const {
        std::vector<double> pauses;
        for (const auto& alarm : alarms_) {
            if (!alarm->done) pauses.push_back(alarm->seconds);
        }
        return pauses;
    }

    // Fires the one waiting alarm with this pause (the loop's sleep ends).
    void fire(double seconds) {
        for (const auto& alarm : alarms_) {
            if (!alarm->done && alarm->seconds == seconds) {
                alarm->done = true;
                current = current.addingTimeInterval(seconds);
                const auto wake = alarm->wake;
                wake();
                return;
            }
        }
        throw std::logic_error("no alarm waits " + std::to_string(seconds) + " s");
    }

private:
    struct Pending {
        double seconds;
        std::function<void()> wake;
        bool done;  // fired or cancelled
    };
    struct Handle final : Alarm {
        explicit Handle(std::shared_ptr<Pending> pending) : pending(std::move(pending)) {}
        ~Handle() override { pending->done = true; }
        std::shared_ptr<Pending> pending;
    };
    std::vector<std::shared_ptr<Pending>> alarms_;
};

// A private folder for one test, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tallyglass-app-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A snapshot with one window ("Weekly" unless named) at the used fraction.
inline ProviderSnapshot snapshotOf(ProviderID id, double used, Date fetchedAt, std::string label = "Weekly") {
    ProviderSnapshot snapshot;
    snapshot.provider = id;
    snapshot.plan = "Pro";
    snapshot.fetchedAt = fetchedAt;
    QuotaWindow window;
    window.label = std::move(label);
    window.usedFraction = used;
    snapshot.windows.push_back(window);
    return snapshot;
}

}  // namespace tallyglass::test
