// The panel window on the offscreen platform's 800 × 600 screen: where it opens, that it
// stays put while its height changes, where a second launch puts it, and its flags.

#include "ui/MenuBarContentViewTestKit.h"
#include "ui/QuotaCardTestFixtures.h"
#include "ui/RenderHarness.h"

#include "model/AppTheme.h"
#include "shell/PanelPlacement.h"
#include "shell/PanelWindow.h"
#include "ui/controls/PanelScrollArea.h"
#include "ui/panel/MenuBarContentView.h"
#include "ui/panel/PanelFooter.h"
#include "ui/panel/ProviderRail.h"

#include <QDeadlineTimer>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QThread>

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
    // A missing primary screen stops the test here. Otherwise its available geometry is the frame
    // that the icons, cursors and containment checks below are measured against.
    void SetUp() override {
        ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
        available = QGuiApplication::primaryScreen()->availableGeometry();
        // Popup mode, so that present() positions the window next to the given anchor.
        window.setMode(PanelWindow::Mode::popup);
    }

    // Switches the tab and waits for the height to settle.
    void select(ProviderID id) {
        model.setSelectedTab(id);
        // A tabTransition of 1 means the switch has finished. The extra turn of the event loop
        // lets pending events run before any geometry is read.
        ASSERT_TRUE(waitUntil([&] { return window.content().tabTransition() == 1; }));
        QCoreApplication::processEvents();
    }

    // A fixed point of the rail in global coordinates: glowRoom rows below the rail's top-left. If
    // this point is the same before and after a height change, the content did not move on screen.
    QPoint railOnScreen() const { return window.content().rail()->mapToGlobal(QPoint(0, ProviderRail::glowRoom)); }

    // Declaration order matters here. The scripted model is built first, `model` refers into it,
    // and the window is built from `model`.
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
    // The first case hangs the panel below an icon 20 px above the usable area near the right
    // edge. The second stands it above a pointer two rows from the bottom, where a change of
    // height has to move the window's top instead.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens on claude, so switching to copilot and back returns to the height the
        // panel opened with.
        model.setSelectedTab(ProviderID::claude);
        window.present(c.icon, c.cursor);
        ASSERT_TRUE(window.isVisible());
        // The height is streamed so that a failed containment shows how tall the window had grown.
        EXPECT_TRUE(available.contains(window.geometry())) << window.geometry().height();
        const QPoint rail = railOnScreen();

        select(ProviderID::copilot);
        select(ProviderID::claude);
        EXPECT_TRUE(available.contains(window.geometry()));
        // After a switch away and back, the rail must sit at the same screen point it had when the
        // panel opened.
        EXPECT_EQ(railOnScreen(), rail);
        window.dismiss();
    }
}

// A switch from the tallest card to the shortest, sampled as fast as the event loop
// turns, in every theme: the window's height changes once, the footer is whole inside the
// window in every sample, the two cards never show at once, and the scroll bar stays
// hidden until the new card is in place. With TALLYGLASS_RENDER_DIR set, the panel is kept
// at four moments of the switch in each theme.
TEST_F(PanelWindowTest, ASwitchToAShorterCardNeverCutsTheFooter) {
    for (const AppTheme theme : allAppThemes) {
        SCOPED_TRACE(std::string(rawValue(theme)));
        model.setTheme(theme);
        model.setSelectedTab(ProviderID::claude);
        window.present({}, available.center());
        ASSERT_TRUE(waitUntil([&] { return window.content().tabTransition() == 1; }));
        QCoreApplication::processEvents();
        MenuBarContentView& view = window.content();
        const int tallHeight = window.height();
        QScrollBar* indicator = view.scrollArea()->indicator();

        struct Sample {
            qreal progress;
            int windowHeight;
            QRect footer;
            bool footerShown;
            qreal leaving;
            qreal arriving;
            bool indicatorShown;
        };
        std::vector<Sample> samples;
        // A widget without an opacity effect counts as fully opaque (1.0).
        const auto opacityOf = [](const QWidget* widget) {
            const auto* effect =
                widget != nullptr ? qobject_cast<const QGraphicsOpacityEffect*>(widget->graphicsEffect()) : nullptr;
            return effect != nullptr ? effect->opacity() : 1.0;
        };
        // A sample treats the viewport's direct QLabel children as pictures of the leaving card
        // and records the highest opacity among the visible ones. The arriving card's opacity is
        // that of the scroll area's widget. The footer is mapped into window coordinates so it can
        // be checked against the window's height.
        const auto sample = [&] {
            const QList<QLabel*> leaving =
                view.scrollArea()->viewport()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
            qreal leavingOpacity = 0;
            for (const QLabel* picture : leaving) {
                if (picture->isVisible()) leavingOpacity = std::max(leavingOpacity, opacityOf(picture));
            }
            samples.push_back({view.tabTransition(), window.height(),
                               QRect(view.footer()->mapTo(&window, QPoint(0, 0)), view.footer()->size()),
                               view.footer()->isVisible(), leavingOpacity, opacityOf(view.scrollArea()->widget()),
                               indicator->isVisible()});
        };
        std::vector<QImage> frames;
        // Each moment is captured once, at the first sample whose progress reaches it; nextMoment
        // then moves on to the next one.
        const qreal moments[] = {0.2, 0.44, 0.5, 0.7};
        std::size_t nextMoment = 0;

        model.setSelectedTab(ProviderID::copilot);
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents();
            sample();
            if (nextMoment < std::size(moments) && view.tabTransition() >= moments[nextMoment]) {
                frames.push_back(test::renderWidget(view, MenuBarContentView::width));
                ++nextMoment;
            }
            // Both conditions are needed: the window's height can still lag behind the content's
            // size hint after the transition reports 1.
            if (view.tabTransition() == 1 && window.height() == view.sizeHint().height()) break;
            // Without the short sleep, the animation's clock would barely advance between samples.
            QThread::msleep(2);
        }
        ASSERT_EQ(view.tabTransition(), 1);
        ASSERT_LT(window.height(), tallHeight);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            test::keepRender(frames[i], QStringLiteral("panel-switch-%1-%2").arg(rawValue(theme).data()).arg(i));
        }

        int heightChanges = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const Sample& s = samples[i];
            SCOPED_TRACE(s.progress);
            // A change is counted whenever a sample's height differs from the previous one.
            // Exactly one change means the window jumped straight to the short height instead of
            // stepping through in-between heights.
            if (i > 0 && s.windowHeight != samples[i - 1].windowHeight) ++heightChanges;
            EXPECT_TRUE(s.footerShown);
            EXPECT_GE(s.footer.top(), 0);
            // QRect::bottom() is top + height − 1, so a footer that is whole inside the window has
            // its bottom at windowHeight − 1 or above.
            EXPECT_LE(s.footer.bottom(), s.windowHeight - 1);
            EXPECT_FALSE(s.leaving > 0 && s.arriving > 0) << s.leaving << " over " << s.arriving;
            // The scroll bar is only checked while the switch is under way; once it is done, it
            // may show.
            if (s.progress < 1) EXPECT_FALSE(s.indicatorShown);
        }
        EXPECT_EQ(heightChanges, 1);
        window.dismiss();
    }
}

TEST_F(PanelWindowTest, ASecondLaunchOpensWhereTheTrayLastOpenedIt) {
    // Never opened: the corner of the screen (the offscreen screen has no bar: the top).
    window.presentAgain();
    // QRect::right() is inclusive, hence right() + 1 − width for a window flush with the right
    // edge.
    EXPECT_EQ(window.pos(), QPoint(available.right() + 1 - window.width(), available.top()));
    window.dismiss();

    // An icon 20 px above the usable area at x = 120, as a tray icon in a top bar would be.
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
        // trayCorner picks an anchor from the whole screen and its usable part, and place()
        // positions the panel from it. With a 1280-wide screen and a 400-wide panel, x is 1280 −
        // 400 = 880. With a bottom bar the usable height is 768, so y is 768 − 500 = 268.
        return PanelPlacement::place(panel, PanelPlacement::trayCorner(screen, available), {}, available);
    };
    EXPECT_EQ(at(QRect(0, 24, 1280, 776)), QPoint(880, 24));  // a bar on top
    EXPECT_EQ(at(QRect(0, 0, 1280, 768)), QPoint(880, 268));  // a bar at the bottom
    EXPECT_EQ(at(screen), QPoint(880, 0));                    // no bar
}

}  // namespace
}  // namespace tallyglass
