#pragma once

#include "app/refresh/RefreshClock.h"
#include "model/Date.h"
#include "model/ProviderID.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tallyglass {

// Refreshes a service whose session changed on disk (cookies.txt rewritten from outside)
// at most once per its base refresh pause. Anything may rewrite the file as often as it
// likes; the service sees one request per pause, as its own loop would make. A change
// within the pause is not dropped: one refresh follows when the pause has passed.
class SessionRefreshThrottle {
public:
    using Refresh = std::function<void(ProviderID id)>;

    SessionRefreshThrottle(std::shared_ptr<RefreshClock> clock, Refresh refresh);

    // The service's session changed.
    void changed(ProviderID id);

private:
    struct Entry {
        std::optional<Date> last;
        std::unique_ptr<RefreshClock::Alarm> deferred;
    };

    void refreshNow(ProviderID id);

    std::shared_ptr<RefreshClock> clock_;
    Refresh refresh_;
    std::map<ProviderID, Entry> entries_;
};

}  // namespace tallyglass
