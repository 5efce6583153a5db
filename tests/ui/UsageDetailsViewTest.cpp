/*
 * Tests UsageDetailsView, which turns a list of UsageSection values into one card per section.
 * Each card holds rows with a label, a value, an optional note and an optional fraction bar. The
 * tests check layout: an empty list takes no room, wrapped text grows a card, and cards are spaced
 * evenly. They also check row accessibility and when a bar appears, value widths that hold steady
 * across digits, bar colours, and a render in every theme. ThemedHost puts the widget under a
 * theme scope so painted colours come from a known palette.
 */
#include "model/UsageSection.h"
#include "ui/card/UsageDetailsView.h"
#include "ui/card/UsageDetailsViewBar.h"
#include "ui/card/UsageDetailsViewRow.h"
#include "ui/card/UsageDetailsViewSection.h"
#include "ui/controls/PanelText.h"
#include "ui/theme/ThemeScope.h"

#include "ui/RenderHarness.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <QVBoxLayout>
#include <algorithm>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace tallyglass {
namespace {

// Between them the sections cover a missing subtitle, a label long enough to wrap, fractions above
// 1 and below 0, rows with no fraction, and a value that spans two lines.
std::vector<UsageSection> threeSections() {
    return {
        {"Model usage",
         "Requests this billing cycle, counted by the model that answered them.",
         {{"claude-sonnet-4", "1,284", "62% of included requests", 0.62},
          {"gpt-5 (high reasoning effort, long context window)", "311", std::nullopt, 0.155},
          {"Overdrawn model", "2,140", "Over the included amount", 1.5}}},
        {"Spend",
         std::nullopt,
         {{"On-demand", "$12.40", std::nullopt, std::nullopt},
          {"Credit balance", "$7.60\nof $20.00", "Prepaid credits expire after one year", -0.2}}},
        {"Daily breakdown", "Last 7 days", {{"Mon", "43", std::nullopt, std::nullopt}}},
    };
}

struct ThemedHost {
    QWidget root;
    // The layout reparents content into root, so root deletes it. The scope goes on root after
    // content is inside, so tokensFor from the content finds it.
    explicit ThemedHost(QWidget* content, AppTheme theme) {
        auto* stack = new QVBoxLayout(&root);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->addWidget(content);
        ThemeScope::install(&root, theme);
    }
};

TEST(UsageDetailsViewTest, AnEmptyListTakesNeitherSpaceNorSpacing) {
    QWidget column;
    auto* stack = new QVBoxLayout(&column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    auto* above = new QWidget;
    above->setFixedHeight(20);
    auto* below = new QWidget;
    below->setFixedHeight(20);
    stack->addWidget(above);
    stack->addWidget(new UsageDetailsView({}));
    stack->addWidget(below);
    stack->addStretch(1);
    column.resize(400, 200);
    stack->activate();
    stack->setGeometry(column.rect());
    // bottom() is y + height − 1, hence the + 1. With spacing 10, a gap of exactly 10 shows that
    // the empty view added neither height nor a second spacing.
    EXPECT_EQ(below->y() - above->geometry().bottom() - 1, 10);
    EXPECT_EQ(column.findChildren<UsageDetailsViewSection*>().size(), 0);
}

// The height asked for at 220 points must exceed the height at 400 points. That only happens if
// wrapping text raises the height through every layer.
TEST(UsageDetailsViewTest, OneCardPerSectionAndWrappedTextGrowsTheCard) {
    UsageDetailsView view(threeSections());
    const auto cards = view.findChildren<UsageDetailsViewSection*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0]->accessibleName(), "Model usage");
    // A narrower card wraps the subtitle and the long label onto more lines; a layout that
    // lost the height-for-width chain would clip them instead.
    EXPECT_GT(view.heightForWidth(220), view.heightForWidth(400));

    // Every wrapped text gets the height its lines need; a text capped at one line would
    // lose the rest of its words.
    test::renderWidget(view, 220);
    // Each PanelText that wraps must have been given at least the height it reports for its width.
    for (auto* text : view.findChildren<PanelText*>()) {
        if (text->hasHeightForWidth()) {
            EXPECT_GE(text->height(), text->heightForWidth(text->width())) << text->text().toStdString();
        }
    }

    test::renderWidget(view, 400);
    int total = 0;
    for (auto* card : cards) total += card->height();
    // The view has no outer margins: its height is the three card heights plus two gaps, and the
    // second card starts one cardSpacing below the first's last row.
    EXPECT_EQ(view.height(), total + 2 * UsageDetailsView::cardSpacing);
    EXPECT_EQ(cards[1]->y(), cards[0]->geometry().bottom() + 1 + UsageDetailsView::cardSpacing);
}

// A bar appears only when a fraction is present. Its fill is clamped into 0 to 1, and NaN gives 0,
// unlike gaugeFill, which gives 1 for NaN.
TEST(UsageDetailsViewTest, RowsReadAsOneElementAndCarryABarOnlyWithAFraction) {
    const std::vector<std::pair<std::optional<double>, std::optional<double>>> cases{
        {std::nullopt, std::nullopt},
        {0.4, 0.4},
        {1.5, 1.0},
        {-0.2, 0.0},
        {std::numeric_limits<double>::quiet_NaN(), 0.0},
    };
    for (const auto& [fraction, filled] : cases) {
        UsageDetailsViewRow row({"Requests", "42", "of 500", fraction});
        ASSERT_EQ(row.bar() != nullptr, filled.has_value());
        if (filled) {
            EXPECT_DOUBLE_EQ(row.bar()->filledFraction(), *filled);
        }
    }
    // The row is read as one element whose name joins label, value and note with ", ".
    EXPECT_EQ(UsageDetailsViewRow({"Requests", "42", "of 500", std::nullopt}).accessibleName(), "Requests, 42, of 500");
}

// A value that changes on refresh keeps its width when only its digits change, so the
// right-aligned figures do not shift sideways.
TEST(UsageDetailsViewTest, ValuesKeepTheirWidthWhenOnlyTheirDigitsChange) {
    // Returns −1 when no PanelText shows exactly the value, so the first check also proves that
    // the value was found and measured.
    const auto valueWidth = [](const char* value) {
        UsageDetailsViewRow row({"Requests", value, std::nullopt, std::nullopt});
        const auto texts = row.findChildren<PanelText*>();
        const auto found = std::find_if(texts.begin(), texts.end(),
                                        [&](PanelText* text) { return text->text() == QString::fromUtf8(value); });
        return found == texts.end() ? -1 : (*found)->sizeHint().width();
    };
    EXPECT_GT(valueWidth("111 / 1,111"), 0);
    EXPECT_EQ(valueWidth("111 / 1,111"), valueWidth("808 / 4,096"));
    EXPECT_EQ(valueWidth("$1.11"), valueWidth("$9.00"));
}

TEST(UsageDetailsViewTest, BarFillsWithTheAccentOverTheTrack) {
    const ThemeTokens t = tokens(AppTheme::aurora);
    // Renders the bar alone in a host 200 points wide at dpr 2 and reads the pixel at x points,
    // doubled, and 4 device pixels down. The bar and host die when the lambda returns.
    auto colourAt = [&](double fraction, qreal x) {
        auto* bar = new UsageDetailsViewBar(fraction);
        ThemedHost host(bar, AppTheme::aurora);
        QImage image = test::renderWidget(host.root, 200);
        return image.pixelColor(QPoint(qRound(x * 2), 4));
    };
    // Over a full bar the trailing end is accent; over an empty one it is the faint track.
    EXPECT_EQ(colourAt(1.5, 195).rgb(), t.accent.rgb());
    EXPECT_NEAR(colourAt(1.5, 195).alpha(), 255, 1);
    // Fraction −0.2 clamps to an empty bar, so even at point 5 only the faint track shows. At 0.5,
    // point 5 lies in the accent fill and point 150 lies past the halfway mark, over the track.
    const QColor track = colourAt(-0.2, 5);
    EXPECT_NEAR(track.alphaF(), 0.08, 0.01);
    EXPECT_EQ(colourAt(0.5, 5).rgb(), t.accent.rgb());
    EXPECT_NEAR(colourAt(0.5, 150).alphaF(), 0.08, 0.01);
}

TEST(UsageDetailsViewTest, RendersThreeSectionsInEveryTheme) {
    for (AppTheme theme : allAppThemes) {
        auto* view = new UsageDetailsView(threeSections());
        ThemedHost host(view, theme);
        QPalette p = host.root.palette();
        // Fills the root with the theme's bg so the cards' translucent fills sit on the panel
        // colour and the ink stands out against it.
        p.setColor(QPalette::Window, tokens(theme).bg);
        host.root.setPalette(p);
        host.root.setAutoFillBackground(true);
        const QImage image = test::renderWidget(host.root, 380);
        test::keepRender(image, QStringLiteral("details-%1").arg(QString::fromUtf8(rawValue(theme))));
        test::keepRender(test::renderWidget(host.root, 240),
                         QStringLiteral("details-narrow-%1").arg(QString::fromUtf8(rawValue(theme))));
        // Something was drawn in the title's ink near the first card's top leading corner.
        bool inked = false;
        // Scans points 14 to 30 down and 14 to 60 across, doubled for dpr 2, and stops at the
        // first pixel with a lightness above 150.
        for (int y = 14 * 2; y < 30 * 2 && !inked; ++y) {
            for (int x = 14 * 2; x < 60 * 2 && !inked; ++x) {
                inked = image.pixelColor(x, y).lightness() > 150;
            }
        }
        EXPECT_TRUE(inked) << rawValue(theme);
    }
}

}  // namespace
}  // namespace tallyglass
