// When the network counts as back: each return to Online from any other state, and only
// that.

#include "shell/NetworkWatch.h"

#include <gtest/gtest.h>

namespace tallyglass {
namespace {

using Reachability = NetworkWatch::Reachability;

TEST(NetworkWatch, EachReturnToOnlineIsToldOnce) {
    int told = 0;
    NetworkWatch watch([&] { ++told; }, false);
    EXPECT_FALSE(watch.isWatching());
    const struct {
        Reachability now;
        int told;
    } steps[] = {
        {Reachability::Disconnected, 0}, {Reachability::Local, 0},  {Reachability::Online, 1},
        {Reachability::Online, 1},       {Reachability::Site, 1},   {Reachability::Online, 2},
        {Reachability::Unknown, 2},      {Reachability::Online, 3},
    };
    for (const auto& step : steps) {
        watch.reachabilityChanged(step.now);
        EXPECT_EQ(told, step.told) << int(step.now);
    }
}

}  // namespace
}  // namespace tallyglass
