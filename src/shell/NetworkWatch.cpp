#include "shell/NetworkWatch.h"

#include "shell/ShellLog.h"

#include <utility>

namespace tallyglass {

NetworkWatch::NetworkWatch(std::function<void()> cameBack, bool useSystem, QObject* parent)
    : QObject(parent), cameBack_(std::move(cameBack)) {
    if (!useSystem) return;
    // Qt keeps one instance per process; loading it again only finds the same.
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        qCDebug(shellLog) << "no network-information backend: a lost network is noticed by the refreshes alone";
        return;
    }
    QNetworkInformation* information = QNetworkInformation::instance();
    watching_ = information != nullptr;
    if (!watching_) return;
    qCDebug(shellLog) << "network state from" << information->backendName();
    last_ = information->reachability();
    connect(information, &QNetworkInformation::reachabilityChanged, this, &NetworkWatch::reachabilityChanged);
}

void NetworkWatch::reachabilityChanged(Reachability now) {
    const Reachability before = std::exchange(last_, now);
    // Unknown → Online may be the backend finding its feet rather than the network
    // returning; told all the same, it costs only a retry of services that could not
    // reach their server, which is what a return would bring.
    if (now != Reachability::Online || before == Reachability::Online) return;
    qCDebug(shellLog) << "the network is back";
    if (cameBack_) cameBack_();
}

}  // namespace tallyglass
