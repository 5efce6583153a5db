#include "app/GitHubToken.h"

#include "auth/KeychainStore.h"

#include <utility>

namespace tallyglass {

GitHubToken::GitHubToken(Keyring keyring, QObject* parent) : QObject(parent), keyring_(std::move(keyring)) {
    const std::string key(KeychainStore::gitHubTokenKey);
    if (!keyring_.read) keyring_.read = [key] { return KeychainStore::read(key); };
    if (!keyring_.save) keyring_.save = [key](const std::string& token) { KeychainStore::save(key, token); };
    if (!keyring_.remove) keyring_.remove = [key] { KeychainStore::remove(key); };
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
                return true;
            } catch (...) {
                return false;
            }
        },
        [this](bool readable) { finishRead(readable); });
}

void GitHubToken::finishRead(bool readable) {
    reading_ = false;
    const Presence next = readable ? Presence::readable : Presence::unreadable;
    const bool differs = next != presence_;
    presence_ = next;
    if (readAgain_) startRead();
    if (differs) emit presenceChanged();
}

void GitHubToken::save(std::string token, std::function<void()> stored) {
    tasks_.start([save = keyring_.save, token = std::move(token), this, stored = std::move(stored)](
                     BackgroundTasks::ID, std::stop_token) mutable -> std::function<void()> {
        try {
            save(token);
        } catch (...) {
            // Whether anything was stored is for the next read to tell.
        }
        return [this, stored = std::move(stored)] {
            recheck();
            if (stored) stored();
        };
    });
}

void GitHubToken::remove(std::function<void()> removed) {
    tasks_.start([remove = keyring_.remove, this, removed = std::move(removed)](
                     BackgroundTasks::ID, std::stop_token) mutable -> std::function<void()> {
        try {
            remove();
        } catch (...) {
            // The caller goes on whatever the keyring did.
        }
        return [this, removed = std::move(removed)] {
            recheck();
            if (removed) removed();
        };
    });
}

}  // namespace tallyglass
