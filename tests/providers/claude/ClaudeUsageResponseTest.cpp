#include "providers/claude/ClaudeUsageResponse.h"

#include "model/DecodingError.h"
#include "net/DecodingStyle.h"

#include <gtest/gtest.h>

namespace tallyglass {
namespace {

ClaudeUsageResponse decodeUsage(const std::string& body) {
    return DecodingStyle{DecodingStyle::Keys::asWritten, DecodingStyle::Dates::flexibleISO8601}
        .makeDecoder()
        .decode<ClaudeUsageResponse>(body);
}

std::vector<std::string> labels(const std::vector<QuotaWindow>& windows) {
    std::vector<std::string> result;
    for (const QuotaWindow& w : windows) result.push_back(w.label);
    return result;
}

// The windows the body's own shape gives (limits when present, else the older keys).
std::vector<std::string> shapeWindowLabels(const ClaudeUsageResponse& usage) {
    return labels(usage.hasLimits ? usage.limitWindows() : usage.legacyWindows());
}

TEST(ClaudeUsageResponse, AcceptedBodiesAndTheWindowsOfTheirShape) {
    struct Case {
        const char* body;
        std::vector<std::string> windows;
    };
    const std::vector<Case> cases{
        // An empty limits list is still the current shape: older keys are ignored.
        {R"({"limits": [], "five_hour": {"utilization": 42}})", {}},
        {R"({"limits": null, "five_hour": {"utilization": 42}})", {"Session (5h)"}},
        // Older keys come out in ascending key order.
        {R"({"thirty_day": {"utilization": 1}, "seven_day_sonnet": {"utilization": 1},
             "one_hour": {"utilization": 1}, "seven_day_opus": {"utilization": 1},
             "seven_day": {"utilization": 1}, "five_hour": {"utilization": 1}})",
         {"Session (5h)", "Session (1h)", "Weekly — all models", "Weekly — Opus", "Weekly — Sonnet", "Monthly (30d)"}},
        // An older key holding an object without utilization is recognised but has no window.
        {R"({"five_hour": {}})", {}},
        // Unknown members of any shape are never read.
        {R"({"five_hour": {"utilization": 3}, "seven_day_cowork": 7, "extra": [1, "x"]})", {"Session (5h)"}},
        {R"({"spend": {}})", {}},
        {R"({"iguana_necktie": {}})", {}},
        // Weekly windows the table does not name are shown by a readable form of their
        // key; the breakdown, a null and an unreadable newcomer are not windows.
        {R"({"seven_day": {"utilization": 1}, "seven_day_oauth_apps": {"utilization": 4},
             "seven_day_cowork": {"utilization": 9, "resets_at": "2026-03-19T09:00:00.412093+00:00"},
             "seven_day_breakdown": {"rows": []}, "seven_day_design": null,
             "seven_day_future": {"utilization": "n/a"}, "seven_day_": {"utilization": 2}})",
         {"Weekly — all models", "Weekly — Cowork", "Weekly — OAuth Apps"}},
        {R"({"extra_usage": {"is_enabled": false}})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(shapeWindowLabels(decodeUsage(c.body)), c.windows);
    }
}

TEST(ClaudeUsageResponse, LegacyWindowFigures) {
    const ClaudeUsageResponse usage =
        decodeUsage(R"({"limits": null, "five_hour": {"utilization": 42, "resets_at": "2025-03-14"}})");
    EXPECT_FALSE(usage.hasLimits);
    const QuotaWindow w = usage.legacyWindows().at(0);
    EXPECT_EQ(w.kind, WindowKind::subcycle);
    EXPECT_DOUBLE_EQ(*w.usedFraction, 0.42);
    EXPECT_EQ(w.used, 42);
    EXPECT_EQ(w.limit, 100);
    EXPECT_EQ(w.unit, QuotaUnit::percent);
    EXPECT_EQ(w.resetsAt, Date::fromTimeIntervalSince1970(1741910400));
    EXPECT_FALSE(w.severity);
    EXPECT_FALSE(w.isActive);
    // Fractions are clamped, amounts are not.
    const QuotaWindow over = decodeUsage(R"({"seven_day": {"utilization": 140}})").legacyWindows().at(0);
    EXPECT_EQ(over.usedFraction, 1.0);
    EXPECT_EQ(over.used, 140);
}

TEST(ClaudeUsageResponse, RejectedBodies) {
    const std::string noFields = "No recognized Claude usage fields.";
    struct Case {
        const char* body;
        std::string description;  // empty: any decoding failure
    };
    const std::vector<Case> cases{
        {R"({"five_hour": null})", noFields},
        {R"({})", noFields},
        {R"({"unknown": {"utilization": 3}})", noFields},
        // A breakdown alone is not usage.
        {R"({"seven_day_breakdown": {"rows": []}})", noFields},
        {R"({"limits": {}})", ""},
        {R"({"limits": [{"percent": "12"}]})", ""},
        {R"({"limits": [{"percent": 12, "resets_at": "soon"}]})", ""},
        {R"({"five_hour": 5})", ""},
        {R"({"spend": {}, "seven_day_breakdown": {"as_of": "2025-03-14"}})", ""},
        {R"({"spend": {}, "seven_day_breakdown": {"rows": [{"key": "chat", "percent": 3}]}})", ""},
        {R"({"iguana_necktie": {"resets_at": 1741910400}})", ""},
        {R"([])", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        try {
            decodeUsage(c.body);
            ADD_FAILURE() << "accepted";
        } catch (const DecodingError& error) {
            if (!c.description.empty()) {
                EXPECT_EQ(error.debugDescription(), c.description);
            }
        }
    }
}

TEST(ClaudeLimitEntry, Labels) {
    const std::vector<std::pair<const char*, const char*>> cases{
        {R"({"kind": "session"})", "Current session"},
        {R"({"kind": "session", "scope": {"model": {"display_name": "Opus"}}})", "Current session"},
        {R"({"kind": "weekly_all", "scope": {"model": {"display_name": "Opus"}}})", "Weekly — all models"},
        {R"({"kind": "weekly_scoped", "scope": {"model": {"display_name": "Opus"}}})", "Weekly — Opus"},
        {R"({"kind": "weekly_scoped", "scope": {"model": {"id": "claude-opus-4"}}})", "Weekly — scoped"},
        {R"({"kind": "weekly_opus"})", "Weekly Opus"},
        {R"({"kind": "monthly", "scope": {"model": {"display_name": "Sonnet"}}})", "Monthly — Sonnet"},
        {R"({"kind": "DAILY_burst_CAP"})", "Daily Burst Cap"},
        {R"({"kind": "über_limit"})", "Über Limit"},
        {R"({"kind": "Session"})", "Session"},  // the fixed kinds compare case-sensitively
        {R"({})", "Limit"},
        {R"({"scope": {"model": {"display_name": "Haiku"}}})", "Limit — Haiku"},
    };
    for (const auto& [entry, label] : cases) {
        SCOPED_TRACE(entry);
        EXPECT_EQ(decodeJSON<ClaudeLimitEntry>(entry).label(), label);
    }
}

TEST(ClaudeLimitEntry, Windows) {
    const auto window = [](const char* json) {
        return DecodingStyle{DecodingStyle::Keys::asWritten, DecodingStyle::Dates::flexibleISO8601}
            .makeDecoder()
            .decode<ClaudeLimitEntry>(json)
            .window();
    };
    EXPECT_FALSE(window(R"({"kind": "session", "group": "session"})"));

    const auto session = window(R"({"kind": "session", "group": "session", "percent": 130,
        "severity": "APPROACHING_LIMIT", "is_active": true, "resets_at": "2025-03-14T13:00:00Z"})");
    ASSERT_TRUE(session);
    EXPECT_EQ(session->kind, WindowKind::subcycle);
    EXPECT_EQ(session->usedFraction, 1.0);
    EXPECT_EQ(session->used, 130);
    EXPECT_EQ(session->limit, 100);
    EXPECT_EQ(session->severity, QuotaSeverity::warning);
    EXPECT_TRUE(session->isActive);
    EXPECT_EQ(session->resetsAt, Date::fromTimeIntervalSince1970(1741957200));
    EXPECT_FALSE(session->detail);

    const auto scoped = window(R"({"kind": "weekly_scoped", "group": "weekly", "percent": -4,
        "severity": "purple", "scope": {"model": {"display_name": "Opus"}}})");
    ASSERT_TRUE(scoped);
    EXPECT_EQ(scoped->kind, WindowKind::cycle);
    EXPECT_EQ(scoped->usedFraction, 0.0);
    EXPECT_EQ(scoped->used, -4);
    EXPECT_EQ(scoped->detail, "Model-specific allowance for Opus");
    EXPECT_FALSE(scoped->severity);
    EXPECT_FALSE(scoped->isActive);

    // Only the scoped kind explains its model; a session-like kind without the session
    // group is a long window.
    const auto monthly = window(R"({"kind": "monthly", "percent": 5, "scope": {"model": {"display_name": "Opus"}}})");
    EXPECT_FALSE(monthly->detail);
    EXPECT_EQ(window(R"({"kind": "session", "percent": 5})")->kind, WindowKind::cycle);
}

TEST(ClaudeUsageResponse, SpendWindowAndNote) {
    struct Case {
        const char* spend;
        std::optional<double> used, limit, fraction;
        std::vector<std::string> notes;
    };
    const std::vector<Case> cases{
        {R"({"enabled": true, "used": {"amount_minor": 1250}, "limit": {"amount_minor": 5000}})",
         12.5,
         50,
         0.25,
         {"Usage credits on"}},
        {R"({"enabled": true, "used": {"amount_minor": 1250, "exponent": 0},
             "limit": {"amount_minor": 5000, "exponent": 0}})",
         1250,
         5000,
         0.25,
         {"Usage credits on"}},
        {R"({"enabled": true, "percent": 80, "used": {"amount_minor": 1}, "limit": {"amount_minor": 5000}})",
         0.01,
         50,
         0.8,
         {"Usage credits on"}},
        {R"({"enabled": true, "used": {"amount_minor": 9000}, "limit": {"amount_minor": 5000}})",
         90,
         50,
         1.0,
         {"Usage credits on"}},
        {R"({"enabled": true, "used": {"amount_minor": 100}, "limit": {"amount_minor": 0}})",
         1,
         0,
         std::nullopt,
         {"Usage credits on"}},
        {R"({"enabled": true, "used": {"exponent": 2}})",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {"Usage credits on"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spend);
        const ClaudeUsageResponse usage = decodeUsage(std::string(R"({"spend": )") + c.spend + "}");
        const auto w = usage.spendWindow();
        ASSERT_TRUE(w);
        EXPECT_EQ(w->label, "Extra usage credits");
        EXPECT_EQ(w->kind, WindowKind::cycle);
        EXPECT_EQ(w->unit, QuotaUnit::usd);
        EXPECT_EQ(w->used, c.used);
        EXPECT_EQ(w->limit, c.limit);
        EXPECT_EQ(w->usedFraction, c.fraction);
        EXPECT_EQ(usage.notes(), c.notes);
    }

    const auto details = decodeUsage(R"({"spend": {"enabled": true, "can_purchase_credits": true,
                                                    "severity": "exceeded"}})")
                             .spendWindow();
    EXPECT_EQ(details->detail, "Covers you past plan limits");
    EXPECT_EQ(details->severity, QuotaSeverity::critical);

    const ClaudeUsageResponse off = decodeUsage(R"({"spend": {"enabled": false, "percent": 50}})");
    EXPECT_FALSE(off.spendWindow());
    EXPECT_EQ(off.notes(), std::vector<std::string>{"Usage credits off"});
    const ClaudeUsageResponse unknown = decodeUsage(R"({"spend": {"percent": 50}})");
    EXPECT_FALSE(unknown.spendWindow());
    EXPECT_TRUE(unknown.notes().empty());
}

}  // namespace
}  // namespace tallyglass

namespace tallyglass {
namespace {

// Claude Code's sign-in reads extra usage from "extra_usage", in cents like the web
// route's spend limit: $11.11 spent of $111.11.
TEST(ClaudeUsageResponse, ExtraUsageIsTheSpendWindow) {
    struct Case {
        const char* body;
        bool window;
        std::optional<double> used, limit, fraction;
        std::vector<std::string> notes;
    };
    const std::vector<Case> cases{
        {R"({"extra_usage": {"is_enabled": true, "monthly_limit": 11111, "used_credits": 1111.0,
                             "utilization": 9.999099909990999}})",
         true,
         11.11,
         111.11,
         0.09999099909990999,
         {"Usage credits on"}},
        // Without utilization the amounts give the share.
        {R"({"extra_usage": {"is_enabled": true, "monthly_limit": 5000, "used_credits": 1250, "utilization": null}})",
         true,
         12.5,
         50,
         0.25,
         {"Usage credits on"}},
        // No monthly cap: what was spent, with no share.
        {R"({"extra_usage": {"is_enabled": true, "monthly_limit": null, "used_credits": 420, "utilization": null}})",
         true,
         4.2,
         std::nullopt,
         std::nullopt,
         {"Usage credits on"}},
        {R"({"extra_usage": {"is_enabled": false, "monthly_limit": null, "used_credits": null, "utilization": null}})",
         false,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {"Usage credits off"}},
        {R"({"five_hour": {"utilization": 3}, "extra_usage": null})",
         false,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {}},
        // The web route's own spend block wins when a body has both.
        {R"({"spend": {"enabled": true, "used": {"amount_minor": 100}, "limit": {"amount_minor": 400}},
             "extra_usage": {"is_enabled": false}})",
         true,
         1,
         4,
         0.25,
         {"Usage credits on"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const ClaudeUsageResponse usage = decodeUsage(c.body);
        const auto w = usage.spendWindow();
        EXPECT_EQ(usage.notes(), c.notes);
        ASSERT_EQ(w.has_value(), c.window);
        if (!w) continue;
        EXPECT_EQ(w->label, "Extra usage credits");
        EXPECT_EQ(w->unit, QuotaUnit::usd);
        ASSERT_EQ(w->used.has_value(), c.used.has_value());
        if (c.used) {
            EXPECT_DOUBLE_EQ(*w->used, *c.used);
        }
        ASSERT_EQ(w->limit.has_value(), c.limit.has_value());
        if (c.limit) {
            EXPECT_DOUBLE_EQ(*w->limit, *c.limit);
        }
        ASSERT_EQ(w->usedFraction.has_value(), c.fraction.has_value());
        if (c.fraction) {
            EXPECT_DOUBLE_EQ(*w->usedFraction, *c.fraction);
        }
    }
    EXPECT_THROW(decodeUsage(R"({"extra_usage": {"is_enabled": "yes"}})"), DecodingError);
}

}  // namespace
}  // namespace tallyglass
