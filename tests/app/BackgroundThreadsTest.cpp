// A worker that ignores its stop request outlives the model's threads and relay without
// ever reaching the object it reported to.

#include "ModelTestKit.h"

#include "app/BackgroundThreads.h"
#include "app/MainThreadRelay.h"

#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace tallyglass {
namespace {

TEST(BackgroundThreadsTest, AWorkerThatOutlivesItsOwnerReachesNothing) {
    auto target = std::make_unique<QObject>();
    auto relay = std::make_shared<MainThreadRelay>(target.get());
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto posted = std::make_shared<std::atomic<bool>>(false);
    auto delivered = std::make_shared<bool>(false);

    {
        BackgroundThreads threads(std::chrono::milliseconds(20));
        // Reports once before the owner goes (queued for the target) ...
        threads.start([relay, delivered](BackgroundThreads::ID, std::stop_token) {
            relay->post([delivered] { *delivered = true; });
        });
        // ... and once after, ignoring the stop request meanwhile.
        threads.start([relay, release, posted, delivered](BackgroundThreads::ID, std::stop_token) {
            while (!*release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            relay->post([delivered] { *delivered = true; });
            *posted = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        relay->close();
    }  // the stubborn worker is detached here
    target.reset();

    *release = true;
    ASSERT_TRUE(test::pumpUntil([&] { return posted->load(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(*delivered);
}

}  // namespace
}  // namespace tallyglass
