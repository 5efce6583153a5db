/*
 * Checks that a stored token is served for under thirty minutes from its store time, or until an
 * earlier session expiry, and that a later store replaces both the token and its expiry while
 * clear empties the cache.
 */
#include "providers/openai/AccessTokenCache.h"

#include <gtest/gtest.h>

namespace tallyglass {
namespace {

const Date t0 = Date::fromTimeIntervalSince1970(1741944413);

// Times are given in minutes from t0. So minutes(-1) is a minute before the store, and minutes(30)
// is the thirty-minute edge.
Date minutes(double m) { return t0.addingTimeInterval(m * 60); }

TEST(AccessTokenCache, KeepsATokenForThirtyMinutesOrUntilTheSessionEnds) {
    struct Case {
        std::optional<Date> sessionExpiry;
        double askedAfterMinutes;
        bool served;
    };
    // Both ends are exclusive. With no expiry, 29.99 minutes is served but 30 is not. A ten-minute
    // expiry cuts off at 10. An expiry already past at store time serves nothing, even when asked
    // at t0.
    const std::vector<Case> cases{
        {std::nullopt, 29, true},  {std::nullopt, 29.99, true}, {std::nullopt, 30, false}, {minutes(120), 29, true},
        {minutes(120), 30, false}, {minutes(10), 9, true},      {minutes(10), 10, false},  {minutes(-1), 0, false},
    };
    for (const Case& c : cases) {
        AccessTokenCache cache;
        cache.store("tok", c.sessionExpiry, t0);
        // The failure message prints the expiry as seconds after t0, or -1 when there is none.
        EXPECT_EQ(cache.cached(minutes(c.askedAfterMinutes)).has_value(), c.served)
            << "expiry " << (c.sessionExpiry ? c.sessionExpiry->timeIntervalSince(t0) : -1) << " asked after "
            << c.askedAfterMinutes;
    }
}

TEST(AccessTokenCache, ClearAndReplace) {
    AccessTokenCache cache;
    EXPECT_EQ(cache.cached(t0), std::nullopt);
    cache.store("first", std::nullopt, t0);
    // The second token was stored at minute 20, so its thirty minutes run to 50 and minute 45 is
    // still inside them. The first token's window ended at 30.
    cache.store("second", std::nullopt, minutes(20));
    EXPECT_EQ(cache.cached(minutes(45)), "second");  // the later store wins, with its own expiry
    cache.clear();
    EXPECT_EQ(cache.cached(minutes(21)), std::nullopt);
}

}  // namespace
}  // namespace tallyglass
