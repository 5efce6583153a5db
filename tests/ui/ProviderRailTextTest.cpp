// What each rail tab says and in which colour: the share left of the most pressing
// window, the marks for "nothing yet" and "failed", and the quiet colour for a window
// that is fine.

#include "model/ProviderStatus.h"
#include "ui/panel/ProviderRailText.h"
#include "ui/theme/Semantic.h"
#include "ui/theme/ThemeTokens.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tallyglass {
namespace {

// A window labelled "Weekly". A nullopt fraction stands for a window with nothing measurable to
// show as a share.
QuotaWindow windowAt(std::optional<double> used, bool unlimited = false) {
    QuotaWindow window;
    window.label = "Weekly";
    window.usedFraction = used;
    window.isUnlimited = unlimited;
    return window;
}

// Wraps the windows in a cursor snapshot with no error and no loading flag, the plain case of a
// successful refresh.
ProviderStatus snapshotStatus(std::vector<QuotaWindow> windows) {
    ProviderSnapshot snapshot;
    snapshot.provider = ProviderID::cursor;
    snapshot.windows = std::move(windows);
    return {.snapshot = snapshot};
}

using Statuses = std::map<ProviderID, ProviderStatus>;

// Gives a map with at most one entry, under cursor. A nullopt status yields an empty map, which is
// the "no status" row.
Statuses only(std::optional<ProviderStatus> status) {
    Statuses statuses;
    if (status) statuses[ProviderID::cursor] = *status;
    return statuses;
}

TEST(ProviderRailTextTest, HeadlineShowsWhatIsLeft) {
    struct Row {
        const char* what;
        std::optional<ProviderStatus> status;
        const char* headline;
        bool percentage;
    };
    // An error next to an existing snapshot must not hide its figure: 0.4 used still reads "60%".
    ProviderStatus stale = snapshotStatus({windowAt(0.4)});
    stale.error = "Rate limited — backing off.";
    // Headline rules, traced through the rows. The share left is 1 − used, clamped to [0, 1]: 1.2
    // gives 0% and −0.2 gives 100%. 0.125 used is 87.5% left and rounds to 88. With several
    // windows, the most used one wins: 0.9 gives 10%. With no snapshot, the headline is "—" or
    // "!", depending on whether an error is set.
    const Row rows[] = {
        {"no status", std::nullopt, "—", false},
        {"never refreshed", ProviderStatus{}, "—", false},
        {"loading for the first time", ProviderStatus{.isLoading = true}, "—", false},
        {"failed without a snapshot", ProviderStatus{.error = "Network error"}, "!", false},
        {"37 % used", snapshotStatus({windowAt(0.37)}), "63%", true},
        {"fully used", snapshotStatus({windowAt(1.0)}), "0%", true},
        {"overdrawn", snapshotStatus({windowAt(1.2)}), "0%", true},
        {"negative fraction", snapshotStatus({windowAt(-0.2)}), "100%", true},
        {"nothing used", snapshotStatus({windowAt(0.0)}), "100%", true},
        {"half a percent rounds away from zero", snapshotStatus({windowAt(0.125)}), "88%", true},
        {"the most used window counts", snapshotStatus({windowAt(0.2), windowAt(0.9), windowAt(0.5)}), "10%", true},
        {"a stale snapshot keeps its figure", stale, "60%", true},
        {"no fraction", snapshotStatus({windowAt(std::nullopt)}), "ok", false},
        {"only unlimited windows", snapshotStatus({windowAt(0.5, true)}), "ok", false},
        {"no windows", snapshotStatus({}), "ok", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString headline = ProviderRailText::headline(only(row.status), ProviderID::cursor);
        EXPECT_EQ(headline, QString::fromUtf8(row.headline));

        // The font is picked from the headline string alone. Percentages are 15 px bold, and the
        // marks and "ok" are 13 px demibold.
        const QFont font = ProviderRailText::headlineFont(headline);
        EXPECT_EQ(font.pixelSize(), row.percentage ? 15 : 13);
        EXPECT_EQ(font.weight(), row.percentage ? QFont::Bold : QFont::DemiBold);
        // The tolerance is one of Qt's 1/64 px letter-spacing steps.
        EXPECT_NEAR(font.letterSpacing(), -0.3, 1.0 / 64);  // Qt keeps 1/64 px steps
    }
}

TEST(ProviderRailTextTest, TintQuietensTheAccentAndKeepsTrouble) {
    struct Row {
        const char* what;
        AppTheme theme;
        std::optional<ProviderStatus> status;
        QColor expected;
    };
    // Two themes are used so the quiet colours are shown to follow each theme's own ink.
    const ThemeTokens uv = tokens(AppTheme::ultraviolet);
    const ThemeTokens aurora = tokens(AppTheme::aurora);
    // 0.1 used alone would give the quiet 0.48 ink. The explicit critical severity must override
    // that share.
    QuotaWindow explicitCritical = windowAt(0.1);
    explicitCritical.severity = QuotaSeverity::critical;
    // Ink at 0.34 marks a tab with nothing measurable. Ink at 0.48 marks a window that is fine.
    // 0.6 used reaches the warning colour and 0.9 the critical one.
    const Row rows[] = {
        {"no status", AppTheme::ultraviolet, std::nullopt, withOpacity(uv.ink, 0.34)},
        {"failed without a snapshot", AppTheme::ultraviolet, ProviderStatus{.error = "x"}, withOpacity(uv.ink, 0.34)},
        {"no measurable window", AppTheme::ultraviolet, snapshotStatus({windowAt(std::nullopt)}),
         withOpacity(uv.ink, 0.34)},
        {"30 % used is fine", AppTheme::ultraviolet, snapshotStatus({windowAt(0.3)}), withOpacity(uv.ink, 0.48)},
        {"30 % used in aurora", AppTheme::aurora, snapshotStatus({windowAt(0.3)}), withOpacity(aurora.ink, 0.48)},
        {"60 % used is a warning", AppTheme::ultraviolet, snapshotStatus({windowAt(0.6)}), QColor(245, 160, 60)},
        {"90 % used is critical", AppTheme::ultraviolet, snapshotStatus({windowAt(0.9)}), Semantic::critical()},
        {"an explicit severity wins", AppTheme::graphite, snapshotStatus({explicitCritical}), Semantic::critical()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The colours are compared exactly, alpha included, so a drift in any opacity fails the
        // row.
        EXPECT_EQ(ProviderRailText::tint(only(row.status), ProviderID::cursor, tokens(row.theme)), row.expected);
    }
}

}  // namespace
}  // namespace tallyglass
