#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>

namespace tallyglass {

class MainThreadRelay;

// Whether the keyring holds a readable GitHub token, asked on a worker thread: a keyring
// read is a blocking D-Bus call, and the panel must never freeze waiting for a daemon that
// is slow or not there. The answer arrives later on the main thread (changed()).
//
// Only one read runs at a time; asking again while one runs reads once more after it, so
// the answer always reflects the keyring as it was after the latest request. The object
// may be destroyed while a read runs: the worker then reports into a closed relay.
class GitHubTokenPresence : public QObject {
    Q_OBJECT

public:
    enum class State { unknown, readable, unreadable };

    // `readSecret` returns the stored text or throws; it runs on worker threads.
    using ReadSecret = std::function<std::string(const std::string& key)>;

    explicit GitHubTokenPresence(ReadSecret readSecret, QObject* parent = nullptr);
    ~GitHubTokenPresence() override;

    State state() const { return state_; }
    // True until a read has failed: a pending first answer does not count as missing.
    bool mayBeReadable() const { return state_ != State::unreadable; }
    bool isReading() const { return reading_; }

    // Reads the item again (see above).
    void recheck();

    static constexpr const char* key = "github.pat";

signals:
    // After an answer that differs from the previous state.
    void changed();

private:
    void startRead();
    void finishRead(bool readable);

    ReadSecret readSecret_;
    std::shared_ptr<MainThreadRelay> relay_;
    State state_ = State::unknown;
    bool reading_ = false;
    bool readAgain_ = false;
};

}  // namespace tallyglass
