// What a quota card shows, line by line, and that its parts fit: the fixture's windows laid
// out at the panel's width and at narrower ones.

#include "QuotaCardTestFixtures.h"

#include "model/QuotaOutlook.h"
#include "ui/quota/QuotaCardContent.h"
#include "ui/quota/QuotaCardGeometry.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace tallyglass {
namespace {

using test::quotaCardFixture;

// Feeds the card content with the history's samples and burn rate for this provider and window
// label. A countdown is derived only when the content has a reset time, and both are then laid out
// at `width`.
QuotaCardGeometry layOut(const QuotaWindow& window, const UsageHistory& history, Date now, qreal width,
                         ProviderID provider = ProviderID::claude) {
    const auto content = QuotaCardContent::make(window, history.samples(provider, window.label),
                                                history.burnRatePerHour(provider, window.label), now);
    std::optional<QuotaOutlook::Countdown> countdown;
    if (content.resetsAt) countdown = QuotaOutlook::resetCountdown(*content.resetsAt, now);
    return QuotaCardGeometry::make(content, countdown, width);
}

// Flattens the laid-out lines to their texts in drawing order, so a whole card can be compared in
// one assertion.
std::vector<std::string> texts(const QuotaCardGeometry& g) {
    std::vector<std::string> list;
    for (const auto& line : g.lines) {
        // The projection's symbol is a private-use glyph; name it instead.
        list.push_back(line.font.family() == "Material Icons" ? "[symbol]" : line.text.toStdString());
    }
    return list;
}

class QuotaCardGeometryTest : public test::PinnedDateTexts {};

TEST_F(QuotaCardGeometryTest, EachLayoutShowsItsLinesInOrder) {
    const auto fixture = quotaCardFixture();
    const std::string at = "\u202F";  // ICU's narrow no-break space before AM/PM
    struct Case {
        std::string label;
        std::vector<std::string> lines;
        bool gauge, dot, sparkline, dashes;
    };
    // Each case lists its lines top to bottom, then whether it draws a gauge, live dot, sparkline
    // and dashes.
    const Case cases[] = {
        {"Current session",
         {"Current session", "38", "% left", "62% used", "Mar 14, 2025, 11:40" + at + "AM", "Resets in 2h 14m"},
         true,
         true,
         false,
         false},  // its trend spans only 0.01: no sparkline
        {"Weekly",
         {"Weekly", "60", "% left", "400 / 1000 requests used", "600 requests left", "[symbol]",
          "Runs out in 6 hours at this rate", "Mar 17, 2025, 9:26" + at + "AM", "Resets in 3d 0h"},
         true,
         false,
         true,
         false},
        {"Monthly credits",
         {"Monthly credits", "4", "% left", "480 / 500 credits used", "Pro plan allowance", "20 credits left",
          "Additional usage: 12 / 100 credits", "Mar 26, 2025, 2:26" + at + "PM", "Resets in 12d 5h"},
         true,
         false,
         false,
         false},
        {"On-demand spend",
         {"On-demand spend", "$4.10 / $20.00 used", "Hard limit set by you", "Apr 3, 2025, 9:26" + at + "AM",
          "Resets in 20d 0h"},
         true,
         false,
         false,
         false},
        {"Completions",
         {"Completions", "Unlimited", "Included with your plan"},
         false,
         false,
         false,
         true},  // its used fraction draws no gauge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // 364 is the panel's column width, the same width the render tests expect cards to take.
        const auto g = layOut(fixture.window(c.label), fixture.history, fixture.now(), 364);
        EXPECT_EQ(texts(g), c.lines);
        EXPECT_EQ(g.gauge.has_value(), c.gauge);
        EXPECT_EQ(g.liveDot.has_value(), c.dot);
        EXPECT_EQ(g.sparkline.has_value(), c.sparkline);
        EXPECT_EQ(g.dashes.has_value(), c.dashes);
    }
}

TEST_F(QuotaCardGeometryTest, ColoursFollowTheLine) {
    const auto fixture = quotaCardFixture();
    const auto g = layOut(fixture.window("Weekly"), fixture.history, fixture.now(), 364);
    using Ink = QuotaCardGeometry::Ink;
    std::map<std::string, std::pair<Ink, qreal>> inks;
    // Keyed by text, so each expected line is looked up with its ink role and the opacity it is
    // drawn at.
    for (const auto& line : g.lines) inks[line.text.toStdString()] = {line.ink, line.opacity};
    EXPECT_EQ(inks["Weekly"], std::pair(Ink::ink, 1.0));
    EXPECT_EQ(inks["60"], std::pair(Ink::tint, 1.0));
    EXPECT_EQ(inks["% left"], std::pair(Ink::tint, 0.75));
    EXPECT_EQ(inks["400 / 1000 requests used"], std::pair(Ink::ink, 0.48));
    EXPECT_EQ(inks["Runs out in 6 hours at this rate"], std::pair(Ink::warning, 1.0));
    EXPECT_EQ(inks["Resets in 3d 0h"], std::pair(Ink::ink, 0.72));

    // With the reset time equal to now, the countdown has run out. An empty history keeps the
    // projection out of the lines.
    QuotaWindow resetting = fixture.window("Weekly");
    resetting.resetsAt = fixture.now();
    const auto r = layOut(resetting, {}, fixture.now(), 364);
    // The last line switches from a countdown to "Resetting…" and takes the active ink instead of
    // the usual ink at 0.72.
    ASSERT_EQ(r.lines.back().text, "Resetting\u2026");
    EXPECT_EQ(r.lines.back().ink, Ink::active);
}

TEST_F(QuotaCardGeometryTest, AWindowWithoutFractionKeepsItsOtherLines) {
    QuotaWindow w;
    w.label = "Requests";
    w.used = 120;
    w.limit = 300;
    w.detail = "Resets monthly";
    w.overage = Overage{.count = 0, .permitted = true, .entitlement = std::nullopt};
    const Date now = quotaCardFixture().now();
    // A reset under a minute away is counted in seconds, as "Resets in 59s".
    w.resetsAt = now.addingTimeInterval(59);
    // With no used fraction there is no headline percentage and no gauge. Used and limit still
    // give "120 / 300" and 300 − 120 = 180 left. A permitted overage with count 0 reads
    // "Additional usage enabled".
    const auto g = layOut(w, {}, now, 364);
    EXPECT_EQ(texts(g),
              (std::vector<std::string>{"Requests", "120 / 300 requests used", "Resets monthly", "180 requests left",
                                        "Additional usage enabled", "Mar 14, 2025, 9:27\u202FAM", "Resets in 59s"}));
    EXPECT_FALSE(g.gauge);
}

// Every line inside the card's padding and no two overlapping, whatever the width: long
// labels and details wrap instead of running into the percentage or the reset column.
TEST_F(QuotaCardGeometryTest, PartsStayInsideTheCardAndApart) {
    // Adds two windows built to wrap: a gauge card with a long label and detail, marked active so
    // the live dot joins in, and an unlimited card with the same label.
    auto fixture = quotaCardFixture();
    QuotaWindow wordy = fixture.window("Monthly credits");
    wordy.label = "Premium model requests across every workspace of the organisation";
    wordy.detail =
        "Counted across every seat; requests above the allowance are billed at the "
        "on-demand rate set by an administrator";
    wordy.isActive = true;
    QuotaWindow wordyUnlimited = fixture.window("Completions");
    wordyUnlimited.label = wordy.label;
    std::vector<QuotaWindow> windows = fixture.snapshot.windows;
    windows.push_back(wordy);
    windows.push_back(wordyUnlimited);

    for (const QuotaWindow& window : windows) {
        // The usual width and two narrower ones, to force the label and detail to wrap.
        for (qreal width : {364.0, 280.0, 220.0}) {
            SCOPED_TRACE(window.label + " at " + std::to_string(int(width)));
            const auto g = layOut(window, fixture.history, fixture.now(), width);
            std::vector<QRectF> parts;
            for (const auto& line : g.lines) parts.push_back(line.rect);
            for (const auto& part : {g.gauge, g.sparkline, g.liveDot}) {
                if (part) parts.push_back(*part);
            }
            // Only dashes with positive width are checked; an empty rectangle has nothing to
            // place.
            if (g.dashes && g.dashes->width() > 0) parts.push_back(*g.dashes);
            // The card's padding is 15 px at the sides and 13 px at top and bottom. At width 364,
            // parts must lie within x 15…349.
            const QRectF inside(15, 13, width - 30, g.height - 26);
            for (std::size_t i = 0; i < parts.size(); ++i) {
                // A hundredth of a pixel of slack lets parts computed exactly on the padding edge
                // pass despite floating-point rounding.
                EXPECT_TRUE(inside.adjusted(-0.01, -0.01, 0.01, 0.01).contains(parts[i]))
                    << "part " << i << " leaves the card";
                for (std::size_t j = i + 1; j < parts.size(); ++j) {
                    // Every pair is checked, so the label, percentage, reset column, gauge and dot
                    // may not touch.
                    EXPECT_FALSE(parts[i].intersects(parts[j])) << "parts " << i << " and " << j;
                }
            }
        }
    }
}

}  // namespace
}  // namespace tallyglass
