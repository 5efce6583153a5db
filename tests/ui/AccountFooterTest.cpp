/*
 * Builds snapshots with chosen cycle dates and account names, puts each into a UsageAccountFooter
 * and checks what the user sees. Dates are written with fixed en_US and UTC overrides set before
 * each test and cleared after, so the texts do not depend on the machine. `lines` walks the
 * footer's layout and reads visible labels, buttons and panel text in order, giving the lines as
 * shown. Other tests find the account label and link as child widgets and check plain-text
 * selection, colours after theme switches, the URL passed to the open callback on a click, and, in
 * a rendered image, pixels in the accent text colour.
 */
#include "model/ProviderSnapshot.h"
#include "ui/card/UsageAccountFooter.h"
#include "ui/card/UsageAccountFooterLabel.h"
#include "ui/card/UsageAccountFooterLink.h"
#include "ui/controls/PanelText.h"
#include "ui/theme/ThemeScope.h"

#include "model/DateTexts.h"
#include "ui/RenderHarness.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QTest>
#include <QVBoxLayout>

#include <optional>
#include <vector>

namespace tallyglass {
namespace {

// Shared by all cases, so every footer shows the same "Updated" line.
constexpr Date march1 = Date::fromTimeIntervalSince1970(1740787200);
constexpr Date april1 = Date::fromTimeIntervalSince1970(1743465600);
constexpr Date fetched = Date::fromTimeIntervalSince1970(1741944413);  // 2025-03-14T09:26:53Z

class AccountFooterTest : public ::testing::Test {
protected:
    void SetUp() override { DateTexts::setOverrides({"en_US", "UTC"}); }
    void TearDown() override { DateTexts::setOverrides({}); }
};

ProviderSnapshot snapshot(ProviderID provider, std::optional<Date> start, std::optional<Date> end,
                          std::optional<std::string> account) {
    // Fields not set here keep ProviderSnapshot's defaults.
    ProviderSnapshot s;
    s.provider = provider;
    s.cycleStart = start;
    s.cycleEnd = end;
    s.accountLabel = std::move(account);
    s.fetchedAt = fetched;
    return s;
}

// The footer's lines top to bottom, as the user reads them.
std::vector<QString> lines(const UsageAccountFooter& footer) {
    std::vector<QString> texts;
    // Widgets are read in layout order; hidden ones are left out because the user does not see
    // them, and items with no widget, such as spacers, are skipped.
    QLayout* stack = footer.layout();
    for (int i = 0; i < stack->count(); ++i) {
        QWidget* w = stack->itemAt(i)->widget();
        if (w == nullptr || w->isHidden()) continue;
        if (auto* text = qobject_cast<QLabel*>(w))
            texts.push_back(text->text());
        else if (auto* link = qobject_cast<QAbstractButton*>(w))
            texts.push_back(link->text());
        else if (auto* line = dynamic_cast<PanelText*>(w))
            texts.push_back(line->text());
    }
    return texts;
}

// The cycle line needs an end date; with only a start it is left out. Copilot's period gains
// "(UTC)", and an account line shows only when there is an account label.
TEST_F(AccountFooterTest, ShowsEachLineOnlyUnderItsCondition) {
    const QString updated = QString::fromUtf8("Updated Mar 14, 2025, 9:26\u202fAM");
    const QString link = "View account usage";
    struct Case {
        const char* name;
        ProviderSnapshot snapshot;
        std::vector<QString> expected;
    };
    const std::vector<Case> cases{
        {"copilot cycle and account",
         snapshot(ProviderID::copilot, march1, april1, "octocat"),
         {QString::fromUtf8("Usage period: Mar 1, 2025 \u2013 Apr 1, 2025 (UTC)"), "octocat", updated, link}},
        {"no account: updated follows the cycle line",
         snapshot(ProviderID::cursor, march1, april1, std::nullopt),
         {QString::fromUtf8("Usage period: Mar 1, 2025 \u2013 Apr 1, 2025"), updated, link}},
        {"cycle end alone",
         snapshot(ProviderID::claude, std::nullopt, april1, "me@example.com"),
         {QString::fromUtf8("Cycle ends Apr 1, 2025, 12:00\u202fAM"), "me@example.com", updated, link}},
        {"cycle start alone", snapshot(ProviderID::openai, march1, std::nullopt, std::nullopt), {updated, link}},
    };
    for (const auto& c : cases) {
        UsageAccountFooter footer(c.snapshot);
        EXPECT_EQ(lines(footer), c.expected) << c.name;
    }
}

TEST_F(AccountFooterTest, AccountIsSelectablePlainText) {
    // Markup in the account name must come out as the same literal text.
    UsageAccountFooter footer(snapshot(ProviderID::claude, {}, {}, "<b>eve</b>@example.com"));
    auto* label = footer.findChild<UsageAccountFooterLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << "a service-sent name must never be read as markup";
    EXPECT_EQ(label->text(), "<b>eve</b>@example.com");
}

TEST_F(AccountFooterTest, AccountLabelFollowsAThemeSwitch) {
    QWidget root;
    auto* stack = new QVBoxLayout(&root);
    stack->addWidget(new UsageAccountFooter(snapshot(ProviderID::claude, {}, {}, "me@example.com")));
    // The scope starts on ultraviolet, so each theme in the loop is a real change from the one
    // before.
    ThemeScope* scope = ThemeScope::install(&root, AppTheme::ultraviolet);
    auto* label = root.findChild<UsageAccountFooterLabel*>();
    ASSERT_NE(label, nullptr);
    for (AppTheme theme : {AppTheme::aurora, AppTheme::graphite}) {
        scope->setTheme(theme, false);
        // Rendering lets the palette change take effect before the label's colour is read.
        test::renderWidget(root, 300);
        // The account text is the theme's ink at 34% opacity.
        EXPECT_EQ(label->palette().color(QPalette::WindowText), withOpacity(tokens(theme).ink, 0.34))
            << rawValue(theme);
    }
}

TEST_F(AccountFooterTest, LinkOpensTheServicesUsagePage) {
    for (ProviderID provider : allProviderIDs) {
        UsageAccountFooter footer(snapshot(provider, {}, {}, std::nullopt));
        std::vector<QUrl> opened;
        footer.setOpenURL([&](const QUrl& url) { opened.push_back(url); });
        // Rendering lays the footer out first, so the link has a size and its centre is a real
        // point to click.
        test::renderWidget(footer, 300);
        auto* link = footer.findChild<UsageAccountFooterLink*>();
        ASSERT_NE(link, nullptr);
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
        // Exactly one call per click, with that service's dashboard address.
        ASSERT_EQ(opened.size(), 1u) << rawValue(provider);
        EXPECT_EQ(opened[0].toString().toStdString(), dashboardURL(provider));
    }
}

TEST_F(AccountFooterTest, RendersEachCycleFormInEveryTheme) {
    // One form for each cycle line: Copilot's UTC period, a period in the user's zone, an end
    // only, and no dates, with a long account name to test wrapping.
    const std::vector<std::pair<const char*, ProviderSnapshot>> forms{
        {"utc", snapshot(ProviderID::copilot, march1, april1, "octocat")},
        {"local", snapshot(ProviderID::cursor, march1, april1, "someone.with.a.long.address@example.com")},
        {"ends", snapshot(ProviderID::claude, std::nullopt, april1, std::nullopt)},
        {"none", snapshot(ProviderID::openai, std::nullopt, std::nullopt, "Team workspace")},
    };
    for (AppTheme theme : allAppThemes) {
        for (const auto& [name, s] : forms) {
            QWidget root;
            auto* stack = new QVBoxLayout(&root);
            // No top margin, so the footer starts at the root's top edge.
            stack->setContentsMargins(12, 0, 12, 12);
            auto* footer = new UsageAccountFooter(s);
            stack->addWidget(footer);
            ThemeScope::install(&root, theme);
            // The window colour is the theme background, so the accent search is made against the
            // real panel colour.
            QPalette p = root.palette();
            p.setColor(QPalette::Window, tokens(theme).bg);
            root.setPalette(p);
            root.setAutoFillBackground(true);
            const QImage image = test::renderWidget(root, 260);
            // Keeps the image under a name from the form and theme, for looking at by eye.
            test::keepRender(image, QStringLiteral("footer-%1-%2").arg(name, QString::fromUtf8(rawValue(theme))));
            // The link is drawn in the theme's accent text colour.
            auto* link = footer->findChild<UsageAccountFooterLink*>();
            // The link's geometry is relative to the footer, so it is moved by the footer's
            // position to reach root coordinates.
            const QRect area = link->geometry().translated(footer->pos());
            bool accentSeen = false;
            const QColor accentText = tokens(theme).accentText;
            // Widget coordinates are doubled to reach image pixels. A pixel within 8 of the accent
            // on each channel counts, which allows for anti-aliased text, and the search stops at
            // the first match.
            for (int y = area.top() * 2; y <= area.bottom() * 2 && !accentSeen; ++y) {
                for (int x = area.left() * 2; x <= area.right() * 2 && !accentSeen; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    accentSeen = std::abs(c.red() - accentText.red()) < 8 &&
                                 std::abs(c.green() - accentText.green()) < 8 &&
                                 std::abs(c.blue() - accentText.blue()) < 8;
                }
            }
            EXPECT_TRUE(accentSeen) << name << " " << rawValue(theme);
        }
    }
}

}  // namespace
}  // namespace tallyglass
