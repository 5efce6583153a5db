#include "app/refresh/SessionRefreshThrottle.h"

#include "model/ProviderTraits.h"

#include <utility>

namespace tallyglass {

SessionRefreshThrottle::SessionRefreshThrottle(std::shared_ptr<RefreshClock> clock, Refresh refresh)
    : clock_(std::move(clock)), refresh_(std::move(refresh)) {}

void SessionRefreshThrottle::changed(ProviderID id) {
    Entry& entry = entries_[id];
    if (entry.deferred) return;  // one refresh is already coming
    const double pause = traits(id).baseRefreshSeconds;
    const Date now = clock_->now();
    const double since = entry.last ? now.timeIntervalSince(*entry.last) : pause;
    if (since >= pause || since < 0) {
        refreshNow(id);
        return;
    }
    entry.deferred = clock_->sleep(pause - since, [this, id] { refreshNow(id); });
}

void SessionRefreshThrottle::refreshNow(ProviderID id) {
    Entry& entry = entries_[id];
    entry.last = clock_->now();
    // Allowed from inside the alarm's own callback.
    entry.deferred.reset();
    refresh_(id);
}

}  // namespace tallyglass
