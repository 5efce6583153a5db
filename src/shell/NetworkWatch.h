#pragma once

// Qt first, for moc (see cmake/Layer.cmake).
#include <QNetworkInformation>
#include <QObject>

#include <functional>

namespace tallyglass {

// Tells when the computer's network comes back (offline or limited to the local network,
// then online), through Qt's network-information backend: NetworkManager over D-Bus, or
// GLib's network monitor (netlink), whichever this system has. Without either there is
// nothing to watch, and the refresh loops' back-off and the other services' answers
// (RefreshScheduler) are all that brings a retry.
class NetworkWatch : public QObject {
    Q_OBJECT

public:
    using Reachability = QNetworkInformation::Reachability;

    // `cameBack` runs on the main thread at each return to Online. `useSystem` false:
    // no backend is loaded (tests feed changes through reachabilityChanged).
    explicit NetworkWatch(std::function<void()> cameBack, bool useSystem = true, QObject* parent = nullptr);

    // Whether a backend reports the network's state.
    bool isWatching() const { return watching_; }

    // A new state as the backend reports it.
    void reachabilityChanged(Reachability now);

private:
    std::function<void()> cameBack_;
    bool watching_ = false;
    Reachability last_ = Reachability::Unknown;
};

}  // namespace tallyglass
