// The activity view drawn offscreen in every theme (with TALLYGLASS_RENDER_DIR set the
// images are kept for a look), and met as a keyboard and a screen reader meet it.

#include "RenderHarness.h"

#include "activity/ActivitySummary.h"
#include "model/AppTheme.h"
#include "ui/activity/ActivityBar.h"
#include "ui/activity/ActivityText.h"
#include "ui/activity/ActivityView.h"
#include "ui/theme/ThemeScope.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace tallyglass {
namespace {

// 30 days ending on 2026-03-14, a working week's rhythm with a quiet weekend and a
// day off, the costs of an Opus-heavy user.
std::shared_ptr<ActivitySummary> busyMonth() {
    // Each day gets a scale from its index, and every token count and cost is that scale times a
    // fixed factor, so a zero scale empties the day entirely.
    auto s = std::make_shared<ActivitySummary>();
    s->tool = ActivityTool::claude;
    int day = 20260213;
    // Day numbers are yyyymmdd integers stepped by one. They jump from the end of February to the
    // start of March, because adding one there would give a number that is no date.
    for (int i = 0; i < ActivitySummary::dayCount; ++i, day = day == 20260228 ? 20260301 : day + 1) {
        ActivitySummary::Day d;
        d.day = day;
        // Indices 1 and 2 of every seven are the quiet pair, at scale 2.
        const bool weekend = i % 7 == 1 || i % 7 == 2;
        // Index 9 is the day off; the bar test expects "no tokens" there. Other weekdays vary with
        // the index: i = 3 gives 8 + 111 % 11 = 9, so its cost is 9 × 3.1 = 27.9.
        const std::int64_t scale = i == 9 ? 0 : weekend ? 2 : 8 + (i * 37) % 11;
        d.tokens = TokenCounts{scale * 21'000, scale * 180'000, scale * 20'000, scale * 2'400'000, scale * 55'000, 0};
        d.cost = static_cast<double>(scale) * 3.1;
        // Only the day off has no known cost.
        d.costKnown = scale > 0;
        s->days.push_back(d);
    }
    // Today is the final day, the one the view labels "Today".
    s->today = s->days.back();
    // The week totals are the last seven days summed, and the week is dated from the first of
    // those seven.
    for (int i = ActivitySummary::dayCount - 7; i < ActivitySummary::dayCount; ++i) {
        s->week.tokens += s->days[i].tokens;
        s->week.cost += s->days[i].cost;
    }
    s->week.costKnown = true;
    s->week.day = s->days[ActivitySummary::dayCount - 7].day;
    s->topProjects = {
        {"/home/dev/tallyglass", 61'000'000}, {"/home/dev/website", 9'400'000}, {"/tmp/scratch", 800'000}};
    s->topModels = {{"claude-opus-4-5-20251101", 58'000'000}, {"claude-haiku-4-5-20251001", 13'200'000}};
    s->bucketsStart = 1'773'000'000;
    // A flat series of equal buckets, enough to draw without giving the chart a shape.
    s->buckets.assign(ActivitySummary::bucketCount, 4000);
    return s;
}

// The view starts without a parent and is reparented to root by addWidget, so destroying root
// frees it too.
struct Panel {
    std::unique_ptr<test::PanelBackdrop> root = std::make_unique<test::PanelBackdrop>();
    ActivityView* view = new ActivityView;

    explicit Panel(AppTheme theme) {
        ThemeScope::install(root.get(), theme);
        auto* layout = new QVBoxLayout(root.get());
        layout->setContentsMargins(18, 18, 18, 18);
        layout->addWidget(view);
        view->setSummary(busyMonth(), QStringLiteral("Claude Code"));
        // last is the end of the bucket range; the two windows start 5 hours and 3 days before it.
        const std::int64_t last = 1'773'000'000 + ActivitySummary::bucketSeconds * ActivitySummary::bucketCount;
        view->setWindowStarts(last - 5 * 3600, last - 3 * 86400);
    }
};

TEST(ActivityView, DrawsInEveryTheme) {
    for (const AppTheme theme : allAppThemes) {
        Panel panel(theme);
        // The render is at scale 2, so the height check asks for more than 300 points of panel.
        const QImage image = test::renderWidget(*panel.root, 400);
        test::keepRender(image, QStringLiteral("activity-%1").arg(QString::fromUtf8(rawValue(theme).data())));
        EXPECT_GT(image.height(), 2 * 300);
        // The bars are drawn: the accent (output) is on the image, near the chart's foot.
        const QColor accent = tokens(theme).accent;
        bool found = false;
        // Scans column by column and stops at the first pixel within 6 of the accent's hue and 20
        // of its value; any such pixel counts, wherever it lies.
        for (int x = 0; x < image.width() && !found; ++x)
            for (int y = 0; y < image.height() && !found; ++y)
                found = qAbs(QColor(image.pixel(x, y)).hue() - accent.hue()) < 6 &&
                        qAbs(QColor(image.pixel(x, y)).value() - accent.value()) < 20;
        EXPECT_TRUE(found) << rawValue(theme);
    }
}

TEST(ActivityView, EveryBarHasItsTextAndTheKeyboardWalksThem) {
    Panel panel(AppTheme::ultraviolet);
    // Falls back to 700 points tall when the backdrop gives no height for its width.
    panel.root->resize(400, panel.root->heightForWidth(400) > 0 ? panel.root->heightForWidth(400) : 700);
    panel.root->show();
    // Keyboard focus needs a shown, exposed window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.root.get()));
    const auto& bars = panel.view->bars();
    ASSERT_EQ(bars.size(), 30u);
    EXPECT_EQ(bars.back()->accessibleName().left(6), QStringLiteral("Today:"));
    EXPECT_TRUE(bars.back()->accessibleName().contains(QStringLiteral("≈ $")))
        << bars.back()->accessibleName().toStdString();
    // Bar 9 is the day off, built with scale zero.
    EXPECT_TRUE(bars[9]->accessibleName().endsWith(QStringLiteral("no tokens")));
    EXPECT_EQ(bars[0]->accessibleName().left(7), QStringLiteral("Feb 13:"));

    // Tab reaches the chart on today's bar; the arrows walk the days; the line under
    // the chart follows.
    panel.view->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(bars.back()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    // One step left lands on bar 28, and chosenBar and the detail line track the focused bar.
    EXPECT_TRUE(bars[28]->hasFocus());
    EXPECT_EQ(panel.view->chosenBar(), 28);
    EXPECT_EQ(panel.view->detailText(), bars[28]->accessibleName());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    EXPECT_TRUE(bars[0]->hasFocus());
    // Left at the first bar stays put rather than wrapping.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_TRUE(bars[0]->hasFocus());
}

TEST(ActivityText, LabelsAndCosts) {
    // Large counts are shortened to one decimal with a suffix, and a shown cost is rounded to
    // cents and prefixed with ≈.
    EXPECT_EQ(ActivityText::tokensAndCost(1'234'567, 3.4, true, true), QStringLiteral("1.2M tokens · ≈ $3.40"));
    // With these flags the cost part becomes a dash; with the next pair it is left out entirely.
    EXPECT_EQ(ActivityText::tokensAndCost(900, 0, false, false), QStringLiteral("900 tokens · —"));
    EXPECT_EQ(ActivityText::tokensAndCost(0, 0, false, true), QStringLiteral("0 tokens"));
    EXPECT_EQ(ActivityText::dayLabel(20260314, 20260314), QStringLiteral("Today"));
    // A day in a different year from the reference day carries its year.
    EXPECT_EQ(ActivityText::dayLabel(20251231, 20260314), QStringLiteral("Dec 31, 2025"));
    // Only the last two path components remain, and an empty path gets a placeholder.
    EXPECT_EQ(ActivityText::projectLabel("/home/dev/tallyglass"), QStringLiteral("dev/tallyglass"));
    // A trailing numeric suffix is dropped, and a model name without one passes through unchanged.
    EXPECT_EQ(ActivityText::modelLabel("claude-opus-4-5-20251101"), QStringLiteral("claude-opus-4-5"));
    EXPECT_EQ(ActivityText::modelLabel("gpt-5.1-codex-max"), QStringLiteral("gpt-5.1-codex-max"));
    EXPECT_EQ(ActivityText::projectLabel(""), QStringLiteral("(no folder)"));
}

}  // namespace
}  // namespace tallyglass
