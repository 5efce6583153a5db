#pragma once

#include "app/store/SettingsStore.h"
#include "model/ProviderID.h"
#include "model/ProviderSnapshot.h"
#include "model/SignInSource.h"
#include "model/UsageHistory.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace tallyglass {

// Keeps what refreshes produce — each service's last snapshot and the usage history — and
// the few keys the panel changes (the theme, the pinned sign-ins, the notifications'
// memory and switch) in the settings file, written off the caller's thread. Saves asked
// for in one turn of the event loop (a refresh's snapshot and its history point) go out
// together, in one write under the settings lock.
//
// The lock is shared with every other tallyglass process, and one of them may hold it for
// as long as it likes (a stopped --refresh, a backup tool). So the write waits for it on a
// worker thread, at most SettingsStore's deadline; past it nothing is written, problem()
// says so, and the same changes (with whatever came since) are tried again later. A point
// is never lost to a held lock while the program runs.
//
// A changed key shows in the caller's SettingsStore at once (its copy is changed in memory);
// the file follows when the write is done.
//
// Main thread only, like the model that owns it.
class UsageStore : public QObject {
    Q_OBJECT

public:
    // Told, on the main thread, the history as written: the stored copy merged with this
    // process's, so the owner takes over the points other processes added.
    using HistoryWritten = std::function<void(const UsageHistory& merged)>;

    static constexpr std::chrono::seconds retryAfter{30};

    // Told, on the main thread, when problem() changed (a write failed, or worked again).
    using ProblemChanged = std::function<void()>;

    UsageStore(SettingsStore& settings, HistoryWritten historyWritten, ProblemChanged problemChanged = {},
               QObject* parent = nullptr);
    // Waits for a write under way, then writes what is still pending, once.
    ~UsageStore() override;

    // The snapshot, with the sign-in that served it (SnapshotCache's entry).
    void saveSnapshot(ProviderID id, const ProviderSnapshot& snapshot,
                      const std::optional<SignInSource>& source = std::nullopt);
    void removeSnapshot(ProviderID id);
    // The history as this process has it; merged with the stored copy when written, and
    // pruned as of `now` (the owner's clock).
    void saveHistory(const UsageHistory& history, Date now);
    // Any other key: `change` is applied to the key as the file holds it when written (so
    // what another process wrote meanwhile is merged, as SettingsStore::update does), and
    // at once to the caller's copy. It runs on the worker, so it holds only values.
    void change(std::string key, SettingsStore::Change change);
    // change() to a fixed value; none removes the key.
    void saveValue(std::string key, std::optional<nlohmann::json> value);

    // Writes everything pending now, on this thread (the command line before it exits,
    // the program on its way out), waiting at most one lock deadline. What a held lock
    // kept out is then dropped, not retried; problem() says so. True when it was written.
    bool flush();

    // Why the last write did not happen (the lock held, the disk full, …); none when it did.
    const std::optional<std::string>& problem() const { return problem_; }
    // The last write found another process holding the settings past the deadline.
    bool lockWasHeld() const { return lockWasHeld_; }

private:
    struct Pending {
        // Service -> its snapshot's JSON form, or none to remove it.
        std::map<ProviderID, std::optional<nlohmann::json>> snapshots;
        std::optional<UsageHistory> history;
        Date pruneAt{};
        // Other keys, each with the changes asked for since the last write, in order.
        std::map<std::string, SettingsStore::Change> changes;
        bool empty() const { return snapshots.empty() && !history && changes.empty(); }
    };
    struct Result {
        bool written = false;
        bool lockWasHeld = false;
        std::optional<std::string> problem;
        // Where this write moved an unusable settings file aside.
        std::optional<std::filesystem::path> setAside;
        std::optional<UsageHistory> merged;
    };
    struct Slot;

    static Result write(const std::filesystem::path& file, const Pending& pending);
    void schedule();
    void startWorker();
    void collect();
    void finished(Pending sent, Result result);

    SettingsStore& settings_;
    HistoryWritten historyWritten_;
    ProblemChanged problemChanged_;
    Pending pending_;
    std::shared_ptr<Slot> slot_;
    std::optional<std::jthread> worker_;
    bool scheduled_ = false;
    QTimer retry_;
    std::optional<std::string> problem_;
    bool lockWasHeld_ = false;
};

}  // namespace tallyglass
