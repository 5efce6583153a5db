#include "ui/GitHubTokenPresence.h"

#include "app/MainThreadRelay.h"

#include <thread>
#include <utility>

namespace tallyglass {

GitHubTokenPresence::GitHubTokenPresence(ReadSecret readSecret, QObject* parent)
    : QObject(parent), readSecret_(std::move(readSecret)), relay_(std::make_shared<MainThreadRelay>(this)) {}

GitHubTokenPresence::~GitHubTokenPresence() { relay_->close(); }

void GitHubTokenPresence::recheck() {
    if (reading_) {
        readAgain_ = true;
        return;
    }
    startRead();
}

void GitHubTokenPresence::startRead() {
    reading_ = true;
    readAgain_ = false;
    // Detached: a D-Bus call that hangs must not hold up the card's destruction. The
    // worker keeps only the relay and its own copy of the read function; `self` is never
    // touched on the worker, only inside the relayed call, which the relay runs solely
    // while the object exists.
    std::thread([self = this, relay = relay_, read = readSecret_] {
        bool readable = false;
        try {
            if (read) {
                // Only whether it reads matters; the token itself is dropped at once.
                read(key);
                readable = true;
            }
        } catch (...) {
            readable = false;
        }
        relay->post([self, readable] { self->finishRead(readable); });
    }).detach();
}

void GitHubTokenPresence::finishRead(bool readable) {
    reading_ = false;
    const State next = readable ? State::readable : State::unreadable;
    const bool differs = next != state_;
    state_ = next;
    if (readAgain_) startRead();
    if (differs) emit changed();
}

}  // namespace tallyglass
