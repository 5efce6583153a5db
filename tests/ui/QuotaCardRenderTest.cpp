// The fixture's cards drawn offscreen at scale 2 in every theme, on the panel's
// background. With TALLYGLASS_RENDER_DIR set the images are kept for a look.

#include "QuotaCardTestFixtures.h"
#include "RenderHarness.h"

#include "model/AppTheme.h"
#include "ui/quota/QuotaCard.h"
#include "ui/theme/Semantic.h"
#include "ui/theme/ThemeScope.h"

#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace tallyglass {
namespace {

struct Panel {
    std::unique_ptr<test::PanelBackdrop> root = std::make_unique<test::PanelBackdrop>();
    std::vector<QuotaCard*> cards;

    Panel(const test::QuotaCardFixture& fixture, AppTheme theme, const std::vector<QuotaWindow>& windows) {
        ThemeScope::install(root.get(), theme);
        auto* layout = new QVBoxLayout(root.get());
        layout->setContentsMargins(18, 18, 18, 18);
        layout->setSpacing(10);
        for (const QuotaWindow& window : windows) {
            auto* card = new QuotaCard(window, fixture.snapshot.provider);
            card->setClock([now = fixture.now()] { return now; });
            card->setHistory(fixture.history);
            layout->addWidget(card);
            cards.push_back(card);
        }
    }
};

// Pixels of exactly `color` (opaque), as a fully covered glyph or fill leaves them.
int pixelsOf(const QImage& image, const QColor& color) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == color.rgba()) ++count;
        }
    }
    return count;
}

class QuotaCardRenderTest : public test::PinnedDateTexts {};

TEST_F(QuotaCardRenderTest, EveryCardInEveryThemeFitsTheColumn) {
    const auto fixture = test::quotaCardFixture();
    for (AppTheme theme : allAppThemes) {
        SCOPED_TRACE(std::string(rawValue(theme)));
        Panel panel(fixture, theme, fixture.snapshot.windows);
        const QImage image = test::renderWidget(*panel.root, 400);
        test::keepRender(image, QStringLiteral("quota-cards-%1").arg(rawValue(theme).data()));
        for (QuotaCard* card : panel.cards) {
            EXPECT_EQ(card->width(), 364);
            EXPECT_EQ(card->height(), card->heightForWidth(364));
        }
        EXPECT_EQ(image.width(), 800);
    }
}

TEST_F(QuotaCardRenderTest, StatusColoursReachTheScreen) {
    const auto fixture = test::quotaCardFixture();
    const auto render = [&](const QuotaWindow& window) {
        Panel panel(fixture, AppTheme::aurora, {window});
        return test::renderWidget(*panel.cards.front(), 364);
    };
    // Critical: the number and gauge in the critical colour. Normal: the theme's accent.
    const QImage credits = render(fixture.window("Monthly credits"));
    EXPECT_GT(pixelsOf(credits, Semantic::critical()), 50);
    const QImage weekly = render(fixture.window("Weekly"));
    EXPECT_EQ(pixelsOf(weekly, Semantic::critical()), 0);
    EXPECT_GT(pixelsOf(weekly, tokens(AppTheme::aurora).accent), 50);
    EXPECT_GT(pixelsOf(weekly, Semantic::warning()), 20);  // the projection
    // Only the active window shows the live dot's green.
    EXPECT_GT(pixelsOf(render(fixture.window("Current session")), Semantic::active()), 10);
    EXPECT_EQ(pixelsOf(weekly, Semantic::active()), 0);
}

// In a column narrower than the panel's, long texts wrap and every card gets the taller
// height it asks for — none is cut at the height it would have at the usual width.
TEST_F(QuotaCardRenderTest, ANarrowColumnGivesWrappedCardsTheirHeight) {
    const auto fixture = test::quotaCardFixture();
    const std::string longLabel = "Premium model requests across every workspace of the organisation";
    QuotaWindow gauge = fixture.window("Monthly credits");
    gauge.label = longLabel;
    gauge.detail =
        "Counted across every seat; requests above the allowance are billed at the "
        "on-demand rate";
    gauge.isActive = true;
    QuotaWindow unlimited = fixture.window("Completions");
    unlimited.label = longLabel;
    unlimited.unit = QuotaUnit::usd;  // an unlimited row on the money card's colours
    QuotaWindow spend = fixture.window("On-demand spend");
    spend.label = longLabel;
    QuotaWindow resetting = fixture.window("Current session");
    resetting.resetsAt = fixture.now();
    resetting.usedFraction = 0.125;

    Panel panel(fixture, AppTheme::ultraviolet, {gauge, unlimited, spend, resetting});
    test::keepRender(test::renderWidget(*panel.root, 300), QStringLiteral("quota-cards-narrow"));
    for (QuotaCard* card : panel.cards) {
        EXPECT_EQ(card->width(), 264);
        EXPECT_EQ(card->height(), card->heightForWidth(264));
        EXPECT_GT(card->heightForWidth(264), card->heightForWidth(364) - 1);
    }
    EXPECT_GT(panel.cards[0]->heightForWidth(264), panel.cards[0]->heightForWidth(364));
}

}  // namespace
}  // namespace tallyglass
