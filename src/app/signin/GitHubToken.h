#pragma once

#include "app/base/BackgroundTasks.h"
#include "model/ProviderID.h"

#include <QObject>

#include <deque>
#include <functional>
#include <string>

namespace tallyglass {

// The one owner of the GitHub token that Copilot is read with: reading, saving and
// removing the keyring item, and knowing whether it is there. Every keyring call is a
// blocking D-Bus call, so each runs off the UI thread and reports back on it; the panel
// never waits for a daemon that is slow or not there.
//
// Writes (save, remove) run one at a time in the order they were asked for, so a removal
// asked for while a save is under way leaves no token behind.
//
// Presence: only one read runs at a time; asking again while one runs reads once more
// after it, so the answer always reflects the keyring as it was after the latest request.
class GitHubToken : public QObject {
    Q_OBJECT

public:
    // The blocking keyring calls, run on worker threads. The program's composition roots
    // pass secretService(); tests put in their own, and members they leave empty are the
    // Secret Service's.
    struct Keyring {
        // Returns the stored text or throws (KeychainError).
        std::function<std::string()> read;
        std::function<void(const std::string& token)> save;
        std::function<void()> remove;

        // The Secret Service (KeychainStore) under KeychainStore::gitHubTokenKey.
        static Keyring secretService();
    };

    // locked: the item is there, in a collection that is locked; the token is still
    // stored, so no new one is asked for.
    enum class Presence { unknown, readable, unreadable, locked };

    // The service the token reads.
    static constexpr ProviderID provider = ProviderID::copilot;

    explicit GitHubToken(Keyring keyring = {}, QObject* parent = nullptr);
    ~GitHubToken() override;

    // The blocking read itself, for code that is already on a worker thread (the Copilot
    // adapter, the bug report). Holds no reference to this object.
    const std::function<std::string()>& reader() const { return keyring_.read; }

    Presence presence() const { return presence_; }
    // True until a read has failed: a pending first answer does not count as missing.
    bool mayBeReadable() const { return presence_ != Presence::unreadable; }
    bool isReading() const { return reading_; }
    // Reads the item again (see above); presenceChanged() follows when the answer differs.
    void recheck();

    // Stores the token, then runs `stored` on this object's thread; the presence is read
    // again afterwards. Whether anything was stored is for that read to tell.
    void save(std::string token, std::function<void()> stored);
    // Deletes the item, then runs `removed` on this object's thread.
    void remove(std::function<void()> removed);

signals:
    void presenceChanged();

private:
    void startRead();
    void finishRead(Presence next);
    struct Write {
        std::function<void()> change;  // runs on a worker
        std::function<void()> then;
    };
    void queueWrite(Write write);
    void startNextWrite();

    Keyring keyring_;
    Presence presence_ = Presence::unknown;
    bool reading_ = false;
    bool readAgain_ = false;
    std::deque<Write> writes_;
    bool writing_ = false;
    // Last, so it is destroyed first. No grace at shutdown: a keyring call that hangs is
    // left to end on its own rather than holding up the program's exit.
    BackgroundTasks tasks_{this, std::chrono::milliseconds(0)};
};

}  // namespace tallyglass
