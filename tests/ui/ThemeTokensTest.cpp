/*
 * Checks the theme palettes and the colour helpers built on them. It compares sample cells of each
 * theme's table with expected RGB and opacity, checks colours that fields share within a theme,
 * interpolates between two palettes, tests the tint picked for a quota window and checks the fixed
 * status colours. Every test works on tokens(theme) values directly, with no widgets.
 */
#include "ui/theme/Semantic.h"
#include "ui/theme/ThemeTokens.h"
#include "ui/theme/WindowTint.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace tallyglass {
namespace {

// One expected palette entry: channels on the 0–255 scale, opacity from 0 to 1, and a field name
// used only in the failure trace.
struct Cell {
    AppTheme theme;
    std::string field;
    std::function<QColor(const ThemeTokens&)> pick;
    int red, green, blue;
    double opacity;
};

TEST(ThemeTokens, PaletteCellsMatchTheTables) {
    const Cell cells[] = {
        {AppTheme::ultraviolet, "bg", [](auto& t) { return t.bg; }, 8, 6, 14, 1},
        {AppTheme::ultraviolet, "blobs[0]", [](auto& t) { return t.blobs[0]; }, 150, 90, 255, 0.34},
        {AppTheme::ultraviolet, "iconInk", [](auto& t) { return t.iconInk; }, 27, 11, 51, 1},
        {AppTheme::ultraviolet, "glass[1]", [](auto& t) { return t.glass[1]; }, 18, 13, 30, 0.82},
        {AppTheme::aurora, "blobs[2]", [](auto& t) { return t.blobs[2]; }, 160, 255, 210, 0.18},
        {AppTheme::aurora, "gauge[0]", [](auto& t) { return t.gauge[0]; }, 47, 208, 158, 1},
        {AppTheme::aurora, "altText", [](auto& t) { return t.altText; }, 194, 218, 255, 1},
        {AppTheme::aurora, "glass[0]", [](auto& t) { return t.glass[0]; }, 20, 44, 44, 0.7},
        {AppTheme::graphite, "blobs[1]", [](auto& t) { return t.blobs[1]; }, 160, 180, 220, 0.11},
        {AppTheme::graphite, "alt", [](auto& t) { return t.alt; }, 168, 176, 188, 1},
        {AppTheme::graphite, "icon[1]", [](auto& t) { return t.icon[1]; }, 154, 160, 170, 1},
        {AppTheme::graphite, "glass[1]", [](auto& t) { return t.glass[1]; }, 16, 17, 20, 0.84},
        {AppTheme::graphite, "ink", [](auto& t) { return t.ink; }, 237, 239, 242, 1},
    };
    // The channels are compared as floats against n/255. The alpha tolerance of 1/65535 is one
    // step of QColor's 16-bit channel, so opacities such as 0.34 match whatever rounding the
    // stored value went through.
    for (const Cell& cell : cells) {
        const QColor color = cell.pick(tokens(cell.theme));
        SCOPED_TRACE(std::string(rawValue(cell.theme)) + " " + cell.field);
        EXPECT_TRUE(color.isValid());
        EXPECT_EQ(color.spec(), QColor::Rgb);
        EXPECT_FLOAT_EQ(color.redF(), cell.red / 255.0f);
        EXPECT_FLOAT_EQ(color.greenF(), cell.green / 255.0f);
        EXPECT_FLOAT_EQ(color.blueF(), cell.blue / 255.0f);
        EXPECT_NEAR(color.alphaF(), cell.opacity, 1.0 / 65535);
    }
}

// accent equals title[1] in every theme, and alt equals title[2] in every theme except graphite,
// where the check after the loop shows they differ. Comparing tokens(theme) with a second call
// shows that equality is by value.
TEST(ThemeTokens, SharedColoursAreEqualAndThemesDiffer) {
    for (AppTheme theme : allAppThemes) {
        const ThemeTokens t = tokens(theme);
        SCOPED_TRACE(std::string(rawValue(theme)));
        EXPECT_EQ(t.accent, t.title[1]);
        if (theme != AppTheme::graphite) {
            EXPECT_EQ(t.alt, t.title[2]);
        }
        EXPECT_EQ(t, tokens(theme));  // a fresh value each time, still equal
    }
    EXPECT_NE(tokens(AppTheme::ultraviolet), tokens(AppTheme::aurora));
    EXPECT_NE(tokens(AppTheme::aurora), tokens(AppTheme::graphite));
    EXPECT_NE(tokens(AppTheme::graphite).alt, tokens(AppTheme::graphite).title[2]);
    EXPECT_EQ(themeDisplayName(AppTheme::graphite), QStringLiteral("Graphite"));
}

TEST(ThemeTokens, InterpolationLandsOnItsEndsAndMovesOpacityToo) {
    const ThemeTokens from = tokens(AppTheme::ultraviolet);
    const ThemeTokens to = tokens(AppTheme::aurora);
    EXPECT_EQ(ThemeTokens::interpolated(from, to, 0), from);
    EXPECT_EQ(ThemeTokens::interpolated(from, to, -3), from);
    EXPECT_EQ(ThemeTokens::interpolated(from, to, 1), to);
    EXPECT_EQ(ThemeTokens::interpolated(from, to, 1.5), to);

    const ThemeTokens half = ThemeTokens::interpolated(from, to, 0.5);
    EXPECT_NEAR(half.accent.redF(), (181 + 79) / 2 / 255.0, 1e-4);
    EXPECT_NEAR(half.ink.greenF(), (236 + 247) / 2.0 / 255.0, 1e-4);
    EXPECT_NEAR(half.blobs[0].alphaF(), (0.34 + 0.3) / 2, 1e-4);
    EXPECT_NEAR(half.glass[0].alphaF(), (0.72 + 0.7) / 2, 1e-4);
}

TEST(WindowTint, EachToneTakesItsColourFromThePalette) {
    struct Row {
        std::optional<double> used;
        std::optional<QuotaSeverity> severity;
        bool unlimited;
        std::function<QColor(const ThemeTokens&)> expected;
    };
    const auto muted = [](const ThemeTokens& t) { return withOpacity(t.ink, 0.45); };
    const auto accent = [](const ThemeTokens& t) { return t.accent; };
    const auto warning = [](const ThemeTokens&) { return Semantic::warning(); };
    const auto critical = [](const ThemeTokens&) { return Semantic::critical(); };
    // Thresholds as the rows set them: a used fraction below 0.5 gives accent, 0.5 up to 0.8 gives
    // warning, and 0.8 and above gives critical, with −0.1 falling to accent. Unlimited windows,
    // even at 0.95, and windows with unknown usage get ink at 0.45 opacity. An explicit critical
    // severity wins over a low fraction of 0.1.
    const Row rows[] = {
        {0.49, std::nullopt, false, accent},
        {0.5, std::nullopt, false, warning},
        {0.79, std::nullopt, false, warning},
        {0.8, std::nullopt, false, critical},
        {1.2, std::nullopt, false, critical},
        {-0.1, std::nullopt, false, accent},
        {0.95, std::nullopt, true, muted},
        {std::nullopt, std::nullopt, false, muted},
        {0.1, QuotaSeverity::critical, false, critical},
    };
    for (AppTheme theme : allAppThemes) {
        const ThemeTokens t = tokens(theme);
        for (const Row& row : rows) {
            QuotaWindow window;
            window.usedFraction = row.used;
            window.severity = row.severity;
            window.isUnlimited = row.unlimited;
            EXPECT_EQ(tint(window, t), row.expected(t)) << rawValue(theme) << " used " << row.used.value_or(-99);
        }
    }
    // The muted tone keeps ink's RGB exactly and changes only its alpha.
    const QColor ink = tokens(AppTheme::aurora).ink;
    QuotaWindow unlimited;
    unlimited.isUnlimited = true;
    const QColor mutedInk = tint(unlimited, tokens(AppTheme::aurora));
    EXPECT_EQ(mutedInk.rgb(), ink.rgb());
    EXPECT_NEAR(mutedInk.alphaF(), 0.45, 1.0 / 65535);
}

// The status colours are the same in every theme and are not tied to the palette.
TEST(Semantic, StatusColoursAreOpaqueAndFixed) {
    EXPECT_EQ(Semantic::warning(), QColor(245, 160, 60));
    EXPECT_EQ(Semantic::critical(), QColor(255, 95, 86));
    EXPECT_EQ(Semantic::active(), QColor(111, 227, 168));
    EXPECT_EQ(Semantic::critical().alpha(), 255);
}

}  // namespace
}  // namespace tallyglass
