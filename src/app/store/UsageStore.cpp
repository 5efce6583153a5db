#include "app/store/UsageStore.h"

#include "app/store/SnapshotCache.h"

#include <mutex>
#include <utility>

namespace tallyglass {
namespace {

constexpr std::string_view historyKey = "usage.history.v1";

// `first`, then `then`, as one change.
SettingsStore::Change chained(SettingsStore::Change first, SettingsStore::Change then) {
    if (!first) return then;
    if (!then) return first;
    return [first = std::move(first), then = std::move(then)](const std::optional<nlohmann::json>& stored) {
        return then(first(stored));
    };
}

}  // namespace

// Where the worker leaves its outcome: taken by the queued call it posts, or by flush()
// when that joins the worker first.
struct UsageStore::Slot {
    std::mutex mutex;
    std::optional<std::pair<Pending, Result>> done;
};

UsageStore::UsageStore(SettingsStore& settings, HistoryWritten historyWritten, ProblemChanged problemChanged,
                       QObject* parent)
    : QObject(parent),
      settings_(settings),
      historyWritten_(std::move(historyWritten)),
      problemChanged_(std::move(problemChanged)),
      slot_(std::make_shared<Slot>()) {
    retry_.setSingleShot(true);
    retry_.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(retryAfter));
    connect(&retry_, &QTimer::timeout, this, &UsageStore::startWorker);
}

UsageStore::~UsageStore() {
    // Quitting must not drop the last refresh's figures; it waits at most one lock deadline.
    // The owner is on its way out too: it is told nothing more.
    historyWritten_ = nullptr;
    problemChanged_ = nullptr;
    flush();
}

void UsageStore::saveSnapshot(ProviderID id, const ProviderSnapshot& snapshot,
                              const std::optional<SignInSource>& source) {
    try {
        pending_.snapshots[id] = SnapshotCache::entry(snapshot, source);
    } catch (const nlohmann::json::exception&) {
        // Not encodable (text that is not UTF-8): the previous entry stays.
        return;
    }
    schedule();
}

void UsageStore::removeSnapshot(ProviderID id) {
    pending_.snapshots[id] = std::nullopt;
    schedule();
}

void UsageStore::saveHistory(const UsageHistory& history, Date now) {
    pending_.history = history;
    pending_.pruneAt = now;
    schedule();
}

void UsageStore::change(std::string key, SettingsStore::Change change) {
    settings_.changeInMemory(key, change);
    SettingsStore::Change& pending = pending_.changes[std::move(key)];
    pending = chained(std::move(pending), std::move(change));
    schedule();
}

void UsageStore::saveValue(std::string key, std::optional<nlohmann::json> value) {
    change(std::move(key), [value = std::move(value)](const std::optional<nlohmann::json>&) { return value; });
}

void UsageStore::schedule() {
    // Everything asked for in this turn of the event loop goes out in one write.
    if (scheduled_ || retry_.isActive()) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        scheduled_ = false;
        startWorker();
    });
}

void UsageStore::startWorker() {
    if (worker_ || pending_.empty()) return;
    Pending sent = std::exchange(pending_, Pending{});
    worker_.emplace([this, file = settings_.file(), sent = std::move(sent), slot = slot_]() mutable {
        Result result = write(file, sent);
        {
            std::lock_guard lock(slot->mutex);
            slot->done.emplace(std::move(sent), std::move(result));
        }
        // Delivered only while this object exists; its destructor joins this thread first.
        QMetaObject::invokeMethod(
            this, [this] { collect(); }, Qt::QueuedConnection);
    });
}

void UsageStore::collect() {
    std::optional<std::pair<Pending, Result>> done;
    {
        std::lock_guard lock(slot_->mutex);
        done = std::exchange(slot_->done, std::nullopt);
    }
    if (!done) return;  // flush() took it already
    if (worker_) {
        if (worker_->joinable()) worker_->join();
        worker_.reset();
    }
    finished(std::move(done->first), std::move(done->second));
}

bool UsageStore::flush() {
    if (worker_) {
        worker_->join();
        collect();
    }
    retry_.stop();
    if (pending_.empty()) return !lockWasHeld_ && !problem_;
    Pending sent = std::exchange(pending_, Pending{});
    Result result = write(settings_.file(), sent);
    const bool written = result.written;
    finished(std::move(sent), std::move(result));
    // This is the way out (or the command line's one save): nothing waits for the same
    // holder twice, and what was not saved is reported, not retried.
    retry_.stop();
    if (lockWasHeld_) pending_ = Pending{};
    return written;
}

UsageStore::Result UsageStore::write(const std::filesystem::path& file, const Pending& pending) {
    // A store of its own: the caller's belongs to the main thread.
    SettingsStore settings(file);
    std::vector<std::pair<std::string, SettingsStore::Change>> changes;
    for (const auto& entry : pending.snapshots) {
        // Captured by name: clang 14 cannot capture a structured binding.
        changes.emplace_back(SnapshotCache::key(entry.first),
                             [json = entry.second](const std::optional<nlohmann::json>&) { return json; });
    }
    for (const auto& entry : pending.changes) changes.emplace_back(entry.first, entry.second);
    Result result;
    if (pending.history) {
        // Another process (a --refresh from a script, or the tray program) may have added
        // points since: the stored copy is merged, not replaced. Clearings travel with the
        // merge both ways.
        changes.emplace_back(std::string(historyKey), [&](const std::optional<nlohmann::json>& stored) {
            UsageHistory merged = stored ? UsageHistory::fromJSON(*stored) : UsageHistory{};
            merged.merge(*pending.history);
            merged.prune(pending.pruneAt);
            result.merged = merged;
            return std::optional<nlohmann::json>(merged.toJSON());
        });
    }
    try {
        result.written = settings.update(changes);
    } catch (const nlohmann::json::exception&) {
        result.written = false;
    }
    result.lockWasHeld = settings.lastWriteFoundLockHeld();
    result.setAside = settings.setAsidePath();
    if (!result.written) result.problem = settings.problem();
    if (!result.written) result.merged.reset();
    return result;
}

void UsageStore::finished(Pending sent, Result result) {
    lockWasHeld_ = result.lockWasHeld;
    const std::optional<std::string> before = std::exchange(problem_, result.problem);
    if (before != problem_ && problemChanged_) problemChanged_();
    if (result.written) {
        // The main thread's copy follows what was written.
        const std::optional<std::string> noticeBefore = settings_.problem();
        settings_.reload();
        // What was asked for since this write began still shows until it is written too.
        for (const auto& [key, change] : pending_.changes) settings_.changeInMemory(key, change);
        settings_.noteWrittenElsewhere(result.setAside);
        // A file set aside by this write, or the first save after one, changes what the
        // header says.
        if (settings_.problem() != noticeBefore && problemChanged_) problemChanged_();
        if (result.merged && historyWritten_) historyWritten_(*result.merged);
    } else if (result.lockWasHeld) {
        // Tried again later with whatever came since; a newer save of a key wins.
        for (auto& [id, json] : sent.snapshots) pending_.snapshots.try_emplace(id, std::move(json));
        // A later change of a key applies after the one that waited.
        for (auto& [key, change] : sent.changes) {
            SettingsStore::Change& later = pending_.changes[key];
            later = chained(std::move(change), std::move(later));
        }
        if (!pending_.history) {
            pending_.history = std::move(sent.history);
            pending_.pruneAt = sent.pruneAt;
        }
        retry_.start();
        return;
    }
    // Whatever came in while this write ran.
    if (!pending_.empty()) schedule();
}

}  // namespace tallyglass
