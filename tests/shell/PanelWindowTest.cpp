// The panel window on the offscreen platform's 800 × 600 screen: where it opens, that it
// stays put while its height changes, where a second launch puts it, and its flags.

#include "ui/MenuBarContentViewTestKit.h"
#include "ui/QuotaCardTestFixtures.h"
#include "ui/RenderHarness.h"

#include "shell/PanelPlacement.h"
#include "shell/PanelWindow.h"
#include "ui/panel/MenuBarContentView.h"
#include "ui/panel/ProviderRail.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace tallyglass {
namespace {

using test::waitUntil;

std::vector<ProviderSnapshot> snapshots() {
    const auto fixture = test::quotaCardFixture();
    return {fixture.snapshot, test::snapshotOf(ProviderID::copilot, 0.3, fixture.now(), "Premium requests")};
}

class PanelWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
        available = QGuiApplication::primaryScreen()->availableGeometry();
        window.setMode(PanelWindow::Mode::popup);
    }

    // Switches the tab and waits for the height to settle.
    void select(ProviderID id) {
        model.setSelectedTab(id);
        ASSERT_TRUE(waitUntil([&] { return window.content().tabTransition() == 1; }));
        QCoreApplication::processEvents();
    }

    QPoint railOnScreen() const { return window.content().rail()->mapToGlobal(QPoint(0, ProviderRail::glowRoom)); }

    test::ScriptedPanelModel scripted{snapshots()};
    AppModel& model = *scripted.model;
    PanelWindow window{model};
    QRect available;
};

TEST_F(PanelWindowTest, TheOpenPanelKeepsItsPlaceAsItsHeightChanges) {
    struct Case {
        const char* name;
        QRect icon;
        QPoint cursor;
    };
    const Case cases[] = {
        {"hanging from an icon at the top", QRect(available.right() - 60, available.top() - 20, 16, 16), {}},
        {"standing above the pointer low on the screen", {}, {available.center().x(), available.bottom() - 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.setSelectedTab(ProviderID::claude);
        window.present(c.icon, c.cursor);
        ASSERT_TRUE(window.isVisible());
        EXPECT_TRUE(available.contains(window.geometry())) << window.geometry().height();
        const QPoint rail = railOnScreen();

        select(ProviderID::copilot);
        select(ProviderID::claude);
        EXPECT_TRUE(available.contains(window.geometry()));
        EXPECT_EQ(railOnScreen(), rail);
        window.dismiss();
    }
}

TEST_F(PanelWindowTest, ASecondLaunchOpensWhereTheTrayLastOpenedIt) {
    // Never opened: the corner of the screen (the offscreen screen has no bar: the top).
    window.presentAgain();
    EXPECT_EQ(window.pos(), QPoint(available.right() + 1 - window.width(), available.top()));
    window.dismiss();

    const QRect icon(120, available.top() - 20, 16, 16);
    window.present(icon, {});
    const QPoint fromTray = window.pos();
    window.dismiss();
    window.presentAgain();
    EXPECT_EQ(window.pos(), fromTray);
}

TEST_F(PanelWindowTest, ThePopupIsAFramelessToolWindowAndTheFallbackAnOrdinaryOne) {
    const Qt::WindowFlags popup = window.windowFlags();
    EXPECT_EQ(popup & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(popup.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(popup.testFlag(Qt::WindowStaysOnTopHint));
    window.setMode(PanelWindow::Mode::window);
    EXPECT_EQ(window.windowFlags() & Qt::WindowType_Mask, Qt::Window);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST(PanelPlacementCorner, TheCornerFollowsTheScreensBar) {
    const QRect screen(0, 0, 1280, 800);
    const QSize panel(400, 500);
    const auto at = [&](QRect available) {
        return PanelPlacement::place(panel, PanelPlacement::trayCorner(screen, available), {}, available);
    };
    EXPECT_EQ(at(QRect(0, 24, 1280, 776)), QPoint(880, 24));  // a bar on top
    EXPECT_EQ(at(QRect(0, 0, 1280, 768)), QPoint(880, 268));  // a bar at the bottom
    EXPECT_EQ(at(screen), QPoint(880, 0));                    // no bar
}

}  // namespace
}  // namespace tallyglass
