/*
 * A refused change leaves lastSync_ unchanged; a change exactly 2 s after the last sync passes.
 */
#include "signin/CookieSyncObserver.h"

namespace tallyglass {

bool CookieSyncObserver::shouldSync(Clock::time_point now) {
    if (lastSync_ && now < *lastSync_ + minimumInterval) return false;
    lastSync_ = now;
    return true;
}

}  // namespace tallyglass
