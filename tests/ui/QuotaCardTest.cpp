// The quota card as a widget: its countdown clock, its animations, its tooltips and the
// colours it picks for the gauge.

#include "QuotaCardTestFixtures.h"

#include "ui/quota/QuotaCard.h"
#include "ui/quota/QuotaCardPainter.h"
#include "ui/theme/Semantic.h"
#include "ui/theme/ThemeTokens.h"
#include "ui/theme/WindowTint.h"

#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>

namespace tallyglass {
namespace {

using test::quotaCardFixture;

// A card shown at the panel's column width, reading the time from `now`.
std::unique_ptr<QuotaCard> shownCard(const QuotaWindow& window, const Date& now) {
    // Every card here belongs to claude, the provider the fixture's history holds samples for.
    auto card = std::make_unique<QuotaCard>(window, ProviderID::claude);
    // The clock reads `now` by reference on each call, so the Date passed in must outlive the
    // card. Changing it moves the card's time.
    card->setClock([&now] { return now; });
    // Sized to the height it asks for at the column width, so its geometry matches a card in the
    // panel.
    card->resize(QuotaCard::defaultWidth, card->heightForWidth(QuotaCard::defaultWidth));
    card->show();
    return card;
}

class QuotaCardTest : public test::PinnedDateTexts {};

// 90 s to reset reads "1m 30s". The ticking timer starts only once the card is shown, and stops
// when it is hidden.
TEST_F(QuotaCardTest, CountdownTicksEverySecondOnlyWhileVisible) {
    Date now = quotaCardFixture().now();
    QuotaWindow window = quotaCardFixture().window("Weekly");
    window.resetsAt = now.addingTimeInterval(90);

    QuotaCard card(window, ProviderID::claude);
    card.setClock([&now] { return now; });
    EXPECT_EQ(card.countdown()->text, "Resets in 1m 30s");
    EXPECT_FALSE(card.isCountdownRunning());

    card.show();
    EXPECT_TRUE(card.isCountdownRunning());
    // Advancing the shared `now` by one second lets the next tick read "1m 29s"; qWaitFor allows
    // up to 3 s for it.
    now = now.addingTimeInterval(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return card.countdown()->text == "Resets in 1m 29s"; }, 3000));
    now = *window.resetsAt;
    EXPECT_TRUE(QTest::qWaitFor([&] { return card.countdown()->isResetting; }, 3000));
    EXPECT_EQ(card.countdown()->text, "Resetting\u2026");

    card.hide();
    EXPECT_FALSE(card.isCountdownRunning());

    // A window without a reset time has no countdown at all, and showing the card does not start
    // the timer.
    window.resetsAt.reset();
    card.show();
    card.setWindow(window);
    EXPECT_FALSE(card.isCountdownRunning());
    EXPECT_FALSE(card.countdown());
}

// A new fraction on a visible card animates the gauge from the old fill to the new one, while the
// content text changes at once.
TEST_F(QuotaCardTest, GaugeMovesToNewFiguresWithoutOvershootWhenVisible) {
    const Date now = quotaCardFixture().now();
    QuotaWindow window = quotaCardFixture().window("Weekly");  // 0.4 used
    auto card = shownCard(window, now);
    EXPECT_DOUBLE_EQ(card->displayedGaugeFill(), 0.4);

    window.usedFraction = 0.8;
    card->setWindow(window);
    EXPECT_EQ(card->content().percentLeft, 20);
    EXPECT_DOUBLE_EQ(card->displayedGaugeFill(), 0.4);  // it moves there, it does not jump
    double previous = 0.4;
    bool monotonic = true;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const double fill = card->displayedGaugeFill();
            // Fails if any sampled fill goes backwards or past the target 0.8 during the
            // animation.
            monotonic = monotonic && fill >= previous && fill <= 0.8;
            previous = fill;
            return fill == 0.8;
        },
        3000));
    EXPECT_TRUE(monotonic);

    // A hidden card has nothing to animate: it shows the new figures at once.
    card->hide();
    // 1.2 used clamps to a full gauge and 0% left, applied at once because the card is hidden.
    window.usedFraction = 1.2;
    card->setWindow(window);
    EXPECT_DOUBLE_EQ(card->displayedGaugeFill(), 1.0);
    EXPECT_EQ(card->content().percentLeft, 0);
}

TEST_F(QuotaCardTest, TooltipsOnTheLiveDotAndTheTrend) {
    const auto fixture = quotaCardFixture();
    QuotaWindow window = fixture.window("Weekly");
    window.isActive = true;
    auto card = shownCard(window, fixture.snapshot.fetchedAt);
    card->setHistory(fixture.history);
    // Resized again after the history is set, so the geometry read next is the one at the column
    // width with the history in it.
    card->resize(QuotaCard::defaultWidth, card->heightForWidth(QuotaCard::defaultWidth));

    const QuotaCardGeometry& g = card->cardGeometry();
    ASSERT_TRUE(g.liveDot && g.sparkline);
    const QPoint dot = g.liveDot->center().toPoint();
    // The help event needs the dot's centre both in the card's coordinates and mapped to global
    // ones.
    QHelpEvent help(QEvent::ToolTip, dot, card->mapToGlobal(dot));
    {
        // The offscreen platform cannot raise the tooltip window and says so; that one
        // complaint is expected here.
        static QtMessageHandler previous = nullptr;
        // A lambda without captures is needed to convert it to a QtMessageHandler, hence the
        // static for the previous handler. It is restored right after the event is sent.
        previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
                if (previous && !message.contains(QStringLiteral("does not support raise()"))) {
                    previous(type, context, message);
                }
            });
        QApplication::sendEvent(card.get(), &help);
        qInstallMessageHandler(previous);
    }
    EXPECT_EQ(QToolTip::text(), "Currently drawing down");
    EXPECT_EQ(card->toolTipAt(g.sparkline->center()), "Usage trend over the last few hours");
    // The label line has no tooltip, so toolTipAt gives an empty result there.
    EXPECT_FALSE(card->toolTipAt(g.lines.front().rect.center()));
    QToolTip::hideText();
}

// History is looked up by provider and window label. The same "Weekly" window under cursor finds
// no samples, and so shows no trend and no projection.
TEST_F(QuotaCardTest, HistoryIsReadForTheCardsOwnServiceAndWindow) {
    const auto fixture = quotaCardFixture();
    QuotaCard weekly(fixture.window("Weekly"), ProviderID::claude);
    weekly.setClock([now = fixture.now()] { return now; });
    weekly.setHistory(fixture.history);
    EXPECT_EQ(weekly.content().trend.size(), 4u);
    EXPECT_EQ(weekly.content().projection, "Runs out in 6 hours at this rate");

    QuotaCard elsewhere(fixture.window("Weekly"), ProviderID::cursor);
    elsewhere.setClock([now = fixture.now()] { return now; });
    elsewhere.setHistory(fixture.history);
    EXPECT_TRUE(elsewhere.content().trend.empty());
    EXPECT_FALSE(elsewhere.content().projection);
}

TEST_F(QuotaCardTest, GaugeStopsAreTheThemesGaugeOnlyForTheAccentTint) {
    for (AppTheme theme : allAppThemes) {
        SCOPED_TRACE(std::string(rawValue(theme)));
        const ThemeTokens t = tokens(theme);
        QuotaWindow w;
        w.usedFraction = 0.1;
        // With the accent tint from 0.1 used, the gauge takes the theme's own two gauge colours.
        EXPECT_EQ(QuotaCardPainter::gaugeStops(tint(w, t), t), (std::vector<QColor>{t.gauge[0], t.gauge[1]}));
        w.usedFraction = 0.6;
        const QColor warning = Semantic::warning();
        // At 0.6 used the tint is the warning colour, and the gauge runs from it at 0.78 opacity
        // to full warning.
        EXPECT_EQ(QuotaCardPainter::gaugeStops(tint(w, t), t),
                  (std::vector<QColor>{withOpacity(warning, 0.78), warning}));
        w.isUnlimited = true;  // muted: ink at 0.45, its stop at 0.78 of that
        const auto muted = QuotaCardPainter::gaugeStops(tint(w, t), t);
        // 0.45 × 0.78 = 0.351. The 0.002 tolerance absorbs rounding of the stored alpha.
        EXPECT_NEAR(muted[0].alphaF(), 0.45 * 0.78, 0.002);
        EXPECT_NEAR(muted[1].alphaF(), 0.45, 0.002);
        EXPECT_EQ(muted[1].rgb(), t.ink.rgb());
    }
}

}  // namespace
}  // namespace tallyglass
