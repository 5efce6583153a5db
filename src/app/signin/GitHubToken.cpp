#include "app/signin/GitHubToken.h"

#include "auth/KeychainError.h"
#include "auth/KeychainStore.h"

#include <utility>

namespace tallyglass {

GitHubToken::Keyring GitHubToken::Keyring::secretService() {
    const std::string key(KeychainStore::gitHubTokenKey);
    return {.read = [key] { return KeychainStore::read(key); },
            .save = [key](const std::string& token) { KeychainStore::save(key, token); },
            .remove = [key] { KeychainStore::remove(key); }};
}

GitHubToken::GitHubToken(Keyring keyring, QObject* parent) : QObject(parent), keyring_(std::move(keyring)) {
    Keyring system = Keyring::secretService();
    if (!keyring_.read) keyring_.read = std::move(system.read);
    if (!keyring_.save) keyring_.save = std::move(system.save);
    if (!keyring_.remove) keyring_.remove = std::move(system.remove);
}

GitHubToken::~GitHubToken() = default;

void GitHubToken::recheck() {
    if (reading_) {
        readAgain_ = true;
        return;
    }
    startRead();
}

void GitHubToken::startRead() {
    reading_ = true;
    readAgain_ = false;
    tasks_.run(
        [read = keyring_.read](std::stop_token) {
            try {
                // Only whether it reads matters; the token itself is dropped at once.
                (void)read();
                return Presence::readable;
            } catch (const KeychainError& error) {
                return error.kind() == KeychainError::Kind::aclMismatch ? Presence::locked : Presence::unreadable;
            } catch (...) {
                return Presence::unreadable;
            }
        },
        [this](Presence next) { finishRead(next); });
}

void GitHubToken::finishRead(Presence next) {
    reading_ = false;
    const bool differs = next != presence_;
    presence_ = next;
    if (readAgain_) startRead();
    if (differs) emit presenceChanged();
}

void GitHubToken::save(std::string token, std::function<void()> stored) {
    queueWrite({[save = keyring_.save, token = std::move(token)] { save(token); }, std::move(stored)});
}

void GitHubToken::remove(std::function<void()> removed) { queueWrite({keyring_.remove, std::move(removed)}); }

void GitHubToken::queueWrite(Write write) {
    writes_.push_back(std::move(write));
    if (!writing_) startNextWrite();
}

void GitHubToken::startNextWrite() {
    if (writes_.empty()) {
        writing_ = false;
        return;
    }
    writing_ = true;
    Write write = std::move(writes_.front());
    writes_.pop_front();
    tasks_.start([this, change = std::move(write.change), then = std::move(write.then)](
                     BackgroundTasks::ID, std::stop_token) mutable -> std::function<void()> {
        try {
            change();
        } catch (...) {
            // Whether anything changed is for the next read to tell; the caller goes on.
        }
        return [this, then = std::move(then)] {
            recheck();
            if (then) then();
            startNextWrite();
        };
    });
}

}  // namespace tallyglass
