/*
 * Runs each work item on its own std::jthread under a rising ID, and counts the items still
 * running in a shared counter guarded by a mutex and condition variable. Callers can stop an item,
 * take its stop source, or join and drop it with reap. Destruction stops every item and waits a
 * grace period before joining or detaching.
 */
#include "app/BackgroundThreads.h"

#include <utility>

namespace tallyglass {

BackgroundThreads::~BackgroundThreads() {
    for (auto& [id, thread] : threads_) thread.request_stop();
    {
        std::unique_lock lock(running_->mutex);
        // Waits at most shutdownGrace_ for the count to reach zero, so an item that ignores its
        // stop token cannot hold up destruction for longer.
        running_->ended.wait_for(lock, shutdownGrace_, [&] { return running_->count == 0; });
    }
    for (auto& [id, thread] : threads_) {
        if (thread.joinable()) {
            // Its work may still be returning; an unfinished one is left to end on its own.
            std::unique_lock lock(running_->mutex);
            // Read again for each thread: while any item is still counted, every remaining thread
            // is detached rather than joined, so the destructor does not wait on it.
            const bool allEnded = running_->count == 0;
            lock.unlock();
            if (allEnded) {
                thread.join();
            } else {
                thread.detach();
            }
        }
    }
}

BackgroundThreads::ID BackgroundThreads::start(std::function<void(ID, std::stop_token)> work) {
    const ID id = next_++;
    {
        std::lock_guard lock(running_->mutex);
        // Counted before the thread exists, so a destructor that runs right after start already
        // waits for this item.
        ++running_->count;
    }
    // The lambda holds its own copy of running_, so its decrement does not go through this object.
    threads_.emplace(id, std::jthread([id, running = running_, work = std::move(work)](std::stop_token stop) {
                         work(id, stop);
                         std::lock_guard lock(running->mutex);
                         --running->count;
                         running->ended.notify_all();
                     }));
    return id;
}

void BackgroundThreads::requestStop(ID id) {
    if (auto found = threads_.find(id); found != threads_.end()) found->second.request_stop();
}

std::stop_source BackgroundThreads::stopSource(ID id) {
    if (auto found = threads_.find(id); found != threads_.end()) return found->second.get_stop_source();
    return std::stop_source(std::nostopstate);
}

void BackgroundThreads::reap(ID id) {
    auto node = threads_.extract(id);
    if (!node.empty() && node.mapped().joinable()) node.mapped().join();
}

}  // namespace tallyglass
