// The fixture's cards drawn offscreen at scale 2 in every theme, on the panel's
// background. With TALLYGLASS_RENDER_DIR set the images are kept for a look.

#include "QuotaCardTestFixtures.h"
#include "RenderHarness.h"

#include "model/AppTheme.h"
#include "ui/quota/QuotaCard.h"
#include "ui/quota/QuotaCardGeometry.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Semantic.h"
#include "ui/theme/ThemeScope.h"
#include "ui/theme/WindowTint.h"

#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>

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

// Columns of `image` within rows [top, bottom) holding a pixel of exactly `color`: the
// extent of glyphs drawn fully covered in it. {-1, -1} when there is none.
std::pair<int, int> inkColumns(const QImage& image, const QColor& color, int top, int bottom) {
    int first = -1;
    int last = -1;
    for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] != color.rgba()) continue;
            if (first < 0 || x < first) first = x;
            last = std::max(last, x);
        }
    }
    return {first, last};
}

// A headline reads as a word: "11% left" in the font's proportional figures, not with the
// gap a tabular "1" leaves. The number as the card draws it is no wider than the same
// figures drawn in the font's own (proportional) setting at the same size.
TEST_F(QuotaCardRenderTest, TheHeadlineFiguresAreTheFontsProportionalOnes) {
    const auto fixture = test::quotaCardFixture();
    QuotaWindow window = fixture.window("Weekly");
    window.usedFraction = 0.89;
    Panel panel(fixture, AppTheme::aurora, {window});
    const QImage card = test::renderWidget(*panel.cards.front(), 364);
    test::keepRender(card, QStringLiteral("quota-card-headline-11"));
    const QColor ink = tint(window, ThemeScope::tokensFor(panel.cards.front()));
    // The header row: the number is the only text drawn fully in the tint there.
    const auto [cardLeft, cardRight] = inkColumns(card, ink, 0, 2 * 50);
    ASSERT_GE(cardLeft, 0);

    QFont headline = Fonts::inter(QuotaCardGeometry::headlineSize, QFont::Bold);
    headline.setLetterSpacing(QFont::AbsoluteSpacing, -0.9);
    QImage own(card.size(), QImage::Format_ARGB32_Premultiplied);
    own.setDevicePixelRatio(2);
    own.fill(Qt::transparent);
    {
        QPainter painter(&own);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(headline);
        painter.setPen(ink);
        painter.drawText(QPointF(10, 40), QStringLiteral("11"));
    }
    const auto [ownLeft, ownRight] = inkColumns(own, ink, 0, own.height());
    ASSERT_GE(ownLeft, 0);
    // Device pixels; a tabular "1" is about 5 points wider than Inter's proportional one.
    EXPECT_LE(cardRight - cardLeft, ownRight - ownLeft + 1);
}

}  // namespace
}  // namespace tallyglass
