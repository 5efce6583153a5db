#include "UIStallBench.h"

#include "ChildProcess.h"
#include "ServiceRoutes.h"

#include "support/LoopbackServer.h"

#include "app/AppModel.h"
#include "app/notify/UsageNotifier.h"
#include "app/store/SettingsStore.h"
#include "auth/CookieStore.h"
#include "auth/CookiesFile.h"
#include "auth/SignInCredential.h"
#include "model/ProviderTraits.h"
#include "net/HTTPSession.h"
#include "providers/ProviderTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tallyglass::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds lockHeld{5};

void serveAll(test::LoopbackServer& server) {
    for (const auto& [path, fixture] : ServiceRoutes::all()) server.serveFixture(path, fixture);
}

// Whether some process holds the flock on `lockFile` (tried without waiting).
bool heldElsewhere(const fs::path& lockFile) {
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

BenchRow measure() {
    BenchRow row;
    row.name = "UI stall, settings locked";
    row.goal = 16;
    row.unit = " ms";
    row.detail = "refresh of 4 services + theme + pin, lock held 5 s by another process";

    std::string pattern = (fs::temp_directory_path() / "tallyglass-stall-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        row.failure = "mkdtemp failed";
        return row;
    }
    const fs::path folder = pattern;
    const fs::path settingsFile = folder / "settings.json";
    try {
        test::LoopbackServer server;
        serveAll(server);
        // Claude's organization comes from a cookie of the loopback host, as in the refresh rows.
        Cookie org;
        org.domain = "127.0.0.1";
        org.path = "/";
        org.name = "lastActiveOrg";
        org.value = ServiceRoutes::claudeOrganization;
        if (!CookiesFile::write(folder / "cookies.txt", {org})) throw std::runtime_error("cannot write cookies");
        CookieStore cookies(folder / "cookies.txt", nullptr);

        AppAccountStores stores;
        stores.findSignIns = [&cookies](ProviderID provider) {
            if (traits(provider).signIn == SignInKind::token) {
                return std::vector<SignInCredential>{SignInCredential::storedToken("ghp_benchThrowawayToken0000")};
            }
            SignInCredential credential;
            credential.source.provider = provider;
            credential.source.kind = SignInSourceKind::storedSession;
            credential.cookies = cookies.sharedCookies();
            return std::vector<SignInCredential>{credential};
        };
        stores.gitHubKeyring = {.read = []() -> std::string { return "ghp_benchThrowawayToken0000"; },
                                .save = [](const std::string&) {},
                                .remove = [] {}};
        stores.clearBrowserProfile = [](ProviderID, std::function<void()> cleared) { cleared(); };

        SettingsStore settings(settingsFile);
        auto model = std::make_unique<AppModel>(
            std::nullopt, settings, cookies,
            makeProviderTable(std::make_shared<HTTPSession>(), ProviderOrigins::allAt(server.url())), nullptr, stores);
        int delivered = 0;
        UsageNotifier notifier(*model, settings, [&delivered](const UsageNotification&) { ++delivered; });

        // Another tallyglass (here: flock(1)) takes the settings lock and keeps it 5 s.
        const fs::path lockFile = settingsFile.string() + ".lock";
        ChildProcess holder({.program = "/usr/bin/flock",
                             .arguments = {lockFile.string(), "sleep", std::to_string(lockHeld.count())},
                             .environment = {},
                             .out = ChildProcess::Output::discard(),
                             .err = ChildProcess::Output::discard()});
        const auto lockDeadline = Clock::now() + std::chrono::seconds(5);
        while (!heldElsewhere(lockFile)) {
            if (Clock::now() > lockDeadline) throw std::runtime_error("the lock holder never took the lock");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const auto released = Clock::now() + lockHeld;

        // The UI thread's pulse: the largest gap between two ticks of a 1 ms timer.
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer pulse;
        pulse.setTimerType(Qt::PreciseTimer);
        pulse.setInterval(1);
        QObject::connect(&pulse, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        sinceTick.start();
        pulse.start();
        // The floor: the same pulse for a second with nothing to do (the machine's own
        // scheduling), told beside the figure.
        const auto idleEnd = Clock::now() + std::chrono::seconds(1);
        while (Clock::now() < idleEnd) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 idleGap = std::exchange(longestGap, 0);

        bool refreshed = false;
        model->refreshAll([&refreshed] { refreshed = true; });
        model->setTheme(AppTheme::aurora);
        model->setPinnedSource(ProviderID::cursor, SignInSourceKind::storedSession);
        // Measured until the holder lets go, and a moment after (the saves then go out).
        while (Clock::now() < released + std::chrono::milliseconds(500)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        pulse.stop();
        if (!refreshed) throw std::runtime_error("the refresh round did not end");
        for (const ProviderID id : allProviderIDs) {
            if (!model->status(id).snapshot) {
                throw std::runtime_error(std::string(rawValue(id)) +
                                         " refreshed without figures: " + model->status(id).error.value_or("no error"));
            }
        }
        row.figure = double(longestGap);
        row.detail += ", " + std::to_string(delivered) + " notification" + (delivered == 1 ? "" : "s") +
                      "; idle floor " + std::to_string(idleGap) + " ms";
        // The model's way out writes what is still pending, on this thread: not measured.
        model.reset();
    } catch (const std::exception& error) {
        row.failure = error.what();
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return row;
}

}  // namespace

std::vector<BenchRow> uiStallRows() {
    std::unique_ptr<QCoreApplication> application;
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "tallyglass_bench";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    return {measure()};
}

}  // namespace tallyglass::bench
