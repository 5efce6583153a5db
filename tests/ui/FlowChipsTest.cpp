/*
 * Checks the chip flow built from provider capabilities and notes: the order, symbols and dimming
 * of its chips, their fill colours rendered offscreen at scale 2 in every theme, and how a long
 * list wraps. ThemedHost puts a flow on the theme's background. The over function computes the
 * colour a translucent fill should blend to on that background, and expectNear compares a sampled
 * pixel with it, channel by channel. Each render test builds a fresh flow per theme and hands it
 * to the host, which then owns it.
 */
#include "model/ProviderCapability.h"
#include "ui/controls/ChipFlow.h"
#include "ui/controls/ChipFlowChip.h"
#include "ui/theme/ThemeScope.h"

#include "ui/RenderHarness.h"

#include <gtest/gtest.h>

#include <QVBoxLayout>

#include <string>
#include <vector>

namespace tallyglass {
namespace {

// The third field is the enabled flag; Research is off, so its chip is the dimmed one.
std::vector<ProviderCapability> capabilities() {
    return {{"Claude Code", "terminal", true},
            {"Extended thinking", "brain", true},
            {"Research", "magnifyingglass", false}};
}

// The panel background of `theme` holding `content`, as the card would.
struct ThemedHost {
    // Held by value; the content becomes its child through the layout and is destroyed with it.
    QWidget root;
    explicit ThemedHost(QWidget* content, AppTheme theme) {
        auto* stack = new QVBoxLayout(&root);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->addWidget(content);
        ThemeScope::install(&root, theme);
        // The Window colour, painted with auto-fill, puts the theme background behind the chips,
        // the same base that over blends onto.
        QPalette p = root.palette();
        p.setColor(QPalette::Window, tokens(theme).bg);
        root.setPalette(p);
        root.setAutoFillBackground(true);
    }
};

// `colour` at `opacity` laid over the opaque `base`.
QColor over(const QColor& base, const QColor& colour, double opacity) {
    // A straight linear blend per channel: base 0 and colour 1 at opacity 0.16 give 0.16, about 41
    // of 255.
    auto mix = [&](double b, double c) { return b * (1 - opacity) + c * opacity; };
    return QColor::fromRgbF(mix(base.redF(), colour.redF()), mix(base.greenF(), colour.greenF()),
                            mix(base.blueF(), colour.blueF()));
}

void expectNear(const QColor& actual, const QColor& expected, const std::string& what) {
    // Two levels allow for rounding between the floating-point blend and the painted 8-bit pixel.
    const int tolerance = 2;
    EXPECT_NEAR(actual.red(), expected.red(), tolerance) << what;
    EXPECT_NEAR(actual.green(), expected.green(), tolerance) << what;
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance) << what;
}

TEST(FlowChipsTest, CapabilitiesComeFirstThenNotesEachInListOrder) {
    // Capabilities come first in list order, then the notes.
    ChipFlow flow(capabilities(), {"Credit balance unavailable"});
    const auto chips = flow.chips();
    ASSERT_EQ(chips.size(), 4u);
    const std::vector<QString> texts{"Claude Code", "Extended thinking", "Research", "Credit balance unavailable"};
    for (std::size_t i = 0; i < chips.size(); ++i) EXPECT_EQ(chips[i]->text(), texts[i]);
    EXPECT_EQ(chips[0]->symbol(), "terminal");
    // A note chip has an empty symbol, while capability chips keep theirs.
    EXPECT_FALSE(chips[3]->symbol().has_value()) << "a note chip has no symbol";
    EXPECT_FALSE(chips[0]->isDim());
    EXPECT_TRUE(chips[2]->isDim()) << "a disabled capability is dimmed";
    EXPECT_FALSE(chips[3]->isDim());
}

TEST(FlowChipsTest, ChipFillsUseTheThemeRolesAndADisabledChipIsFaded) {
    for (AppTheme theme : allAppThemes) {
        auto* flow = new ChipFlow(capabilities(), {"Daily usage unavailable"});
        ThemedHost host(flow, theme);
        const QImage image = test::renderWidget(host.root, 400);
        test::keepRender(image, QStringLiteral("chips-one-line-%1").arg(QString::fromUtf8(rawValue(theme))));

        // Just inside the leading curve on the middle line: fill only, no ring, no text.
        auto fillOf = [&](const ChipFlowChip* chip) {
            const QRect g = chip->geometry();
            // Three points in from the chip's left edge on its middle row, doubled to address the
            // scale-2 image.
            return image.pixelColor(QPoint(g.x() + 3, g.y() + g.height() / 2) * 2);
        };
        const ThemeTokens t = tokens(theme);
        const auto chips = flow->chips();
        const std::string name(rawValue(theme));
        expectNear(fillOf(chips[0]), over(t.bg, t.accent, 0.16), name + " capability");
        // A disabled chip's fill opacity is the capability's 0.16, further scaled by the chip's
        // dim opacity.
        expectNear(fillOf(chips[2]), over(t.bg, t.accent, 0.16 * ChipFlowChip::dimOpacity), name + " disabled");
        // Notes use the theme's alt colour at 0.14 instead of the accent.
        expectNear(fillOf(chips[3]), over(t.bg, t.alt, 0.14), name + " note");
    }
}

TEST(FlowChipsTest, ManyChipsWrapOntoLinesSixApart) {
    std::vector<ProviderCapability> many{{"Claude Code", "terminal", true},
                                         {"Chat", "bubble.left", true},
                                         {"Max plan", "crown", true},
                                         {"Web search", "network", true},
                                         {"Desktop app", "macwindow", true},
                                         {"Labs", "flask", false},
                                         {"Extensions", "puzzlepiece.extension", true},
                                         {"Team chat", "bubble.left.and.text.bubble.right", true}};
    for (AppTheme theme : allAppThemes) {
        auto* flow = new ChipFlow(many, {"Credit balance unavailable", "Overage spend limit unavailable"});
        ThemedHost host(flow, theme);
        // Rendered 300 points wide, so every chip must end at or before x 299.
        const QImage image = test::renderWidget(host.root, 300);
        test::keepRender(image, QStringLiteral("chips-wrapped-%1").arg(QString::fromUtf8(rawValue(theme))));

        const auto chips = flow->chips();
        const int chipHeight = chips.front()->height();
        std::vector<int> lineTops;
        for (const ChipFlowChip* chip : chips) {
            EXPECT_LE(chip->geometry().right(), 299) << chip->text().toStdString();
            // A new line is recorded whenever a chip's top differs from the previous line's, which
            // relies on the chips coming back in reading order.
            if (lineTops.empty() || chip->y() != lineTops.back()) lineTops.push_back(chip->y());
        }
        ASSERT_GE(lineTops.size(), 3u);
        for (std::size_t i = 1; i < lineTops.size(); ++i) {
            // Every chip is taken to be as tall as the first, so consecutive lines sit one chip
            // height plus the 6-point spacing apart.
            EXPECT_EQ(lineTops[i] - lineTops[i - 1], chipHeight + 6);
        }
        // The flow ends at the bottom of its last line, with no spacing after it.
        EXPECT_EQ(flow->height(), lineTops.back() + chipHeight);
    }
}

}  // namespace
}  // namespace tallyglass
