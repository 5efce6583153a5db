#include "app/base/BackgroundThreads.h"

#include <utility>

namespace tallyglass {

BackgroundThreads::~BackgroundThreads() {
    for (auto& [id, stop] : workers_) stop.request_stop();
    // Reaped workers count too: their work may still be returning. One that has not
    // ended by then is left to end on its own.
    std::unique_lock lock(running_->mutex);
    running_->ended.wait_for(lock, shutdownGrace_, [&] { return running_->count == 0; });
}

BackgroundThreads::ID BackgroundThreads::start(std::function<void(ID, std::stop_token)> work) {
    const ID id = next_++;
    const std::stop_source& stop = workers_.emplace(id, std::stop_source()).first->second;
    {
        std::lock_guard lock(running_->mutex);
        ++running_->count;
    }
    try {
        pool_.run([id, running = running_, token = stop.get_token(), work = std::move(work)]() mutable {
            work(id, token);
            // What the work holds goes before its owner can hear that it has ended.
            work = nullptr;
            std::lock_guard lock(running->mutex);
            --running->count;
            running->ended.notify_all();
        });
    } catch (...) {
        workers_.erase(id);
        std::lock_guard lock(running_->mutex);
        --running_->count;
        throw;
    }
    return id;
}

void BackgroundThreads::requestStop(ID id) {
    if (auto found = workers_.find(id); found != workers_.end()) found->second.request_stop();
}

std::stop_source BackgroundThreads::stopSource(ID id) {
    if (auto found = workers_.find(id); found != workers_.end()) return found->second;
    return std::stop_source(std::nostopstate);
}

void BackgroundThreads::reap(ID id) { workers_.erase(id); }

}  // namespace tallyglass
