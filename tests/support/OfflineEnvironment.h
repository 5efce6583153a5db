#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace tallyglass::test {

// For every program a test starts: whatever it requests goes to a proxy on the discard
// port of loopback, where nothing listens, so the request fails at once instead of
// reaching the real service. Loopback servers that a test runs stay reachable directly.
inline void keepOffline(QProcessEnvironment& environment) {
    const QString unusableProxy = QStringLiteral("http://127.0.0.1:9");
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        environment.insert(QString::fromLatin1(name), unusableProxy);
    }
    environment.remove(QStringLiteral("NO_PROXY"));
    environment.insert(QStringLiteral("no_proxy"), QStringLiteral("localhost,127.0.0.1,::1"));
}

}  // namespace tallyglass::test
