// The live panel on a real screen: the column never grows past the room it is given,
// whatever is open, and each card opens at its top.

#include "MenuBarContentViewTestKit.h"
#include "QuotaCardTestFixtures.h"
#include "RenderHarness.h"

#include "model/AppTheme.h"
#include "ui/card/ProviderActionsMenu.h"
#include "ui/card/ProviderActionsPopup.h"
#include "ui/card/ProviderCard.h"
#include "ui/card/ProviderCardIdentity.h"
#include "ui/controls/PanelScrollArea.h"
#include "ui/panel/PanelFooter.h"
#include "ui/panel/PanelHeader.h"
#include "ui/panel/ProviderRail.h"
#include "ui/panel/ThemePicker.h"

#include <QGraphicsEffect>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace tallyglass {
namespace {

using test::waitUntil;

// Claude's card from the quota-card fixture (the tallest), three short ones.
std::vector<ProviderSnapshot> snapshots() {
    const auto fixture = test::quotaCardFixture();
    std::vector<ProviderSnapshot> list{fixture.snapshot};
    list.push_back(test::snapshotOf(ProviderID::copilot, 0.3, fixture.now(), "Premium requests"));
    list.push_back(test::snapshotOf(ProviderID::cursor, 0.6, fixture.now(), "Included usage"));
    list.push_back(test::snapshotOf(ProviderID::openai, 0.1, fixture.now(), "Codex tasks"));
    return list;
}

class PanelFitTest : public ::testing::Test {
protected:
    test::ScriptedPanelModel scripted{snapshots()};
    AppModel& model = *scripted.model;
};

TEST_F(PanelFitTest, TheColumnStaysWithinItsRoomWithThePickerOpen) {
    // Usable heights of 1280 × 800 and 1600 × 1000 screens under a 24-pixel bar, less the
    // gap to the icon, and a small one.
    for (const int room : {772, 972, 560}) {
        SCOPED_TRACE(room);
        MenuBarContentView view(model);
        view.setAvailableHeight(room);
        view.setShowThemePicker(true);
        view.resize(view.sizeHint());
        EXPECT_LE(view.sizeHint().height(), room);
        // The footer is the last row and inside; the card scrolls instead.
        EXPECT_EQ(view.footer()->geometry().bottom() + 1, view.sizeHint().height());
        EXPECT_LT(view.scrollArea()->height(), view.card()->height());
        EXPECT_GE(view.scrollArea()->height(), 120);
    }
}

TEST_F(PanelFitTest, WithRoomToSpareThePickerAddsItsRowAndTheCardKeepsItsHeight) {
    MenuBarContentView view(model);
    view.setAvailableHeight(4000);
    model.setSelectedTab(ProviderID::copilot);
    const int closed = view.sizeHint().height();
    const int area = view.scrollArea()->height();
    view.setShowThemePicker(true);
    EXPECT_EQ(view.sizeHint().height(),
              closed + ThemePicker::preferredHeight() + MenuBarContentView::pickerBottomPadding);
    EXPECT_EQ(view.scrollArea()->height(), area);
}

TEST_F(PanelFitTest, EachTabAndEachOpeningStartsAtTheTopOfItsCard) {
    MenuBarContentView view(model);
    view.setAvailableHeight(560);
    view.show();
    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());

    model.setSelectedTab(ProviderID::cursor);
    EXPECT_EQ(bar->value(), 0);
    ASSERT_TRUE(waitUntil([&] { return view.tabTransition() == 1; }));
    model.setSelectedTab(ProviderID::claude);
    ASSERT_TRUE(waitUntil([&] { return view.tabTransition() == 1; }));
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);

    bar->setValue(bar->maximum() / 2);
    view.scrollToTop();
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(PanelFitTest, ATabSwitchFadesOutThenInAndChangesTheHeightOnce) {
    MenuBarContentView view(model);
    view.setAvailableHeight(2000);
    view.show();
    const int tall = view.scrollArea()->height();
    model.setSelectedTab(ProviderID::copilot);
    // The old card's row while it fades out; the new card already there, not yet shown.
    EXPECT_LT(view.tabTransition(), MenuBarContentView::tabMidpoint);
    EXPECT_EQ(view.scrollArea()->height(), tall);
    EXPECT_EQ(view.card()->providerID(), ProviderID::copilot);
    const auto* arriving = qobject_cast<QGraphicsOpacityEffect*>(view.scrollArea()->widget()->graphicsEffect());
    ASSERT_NE(arriving, nullptr);
    EXPECT_EQ(arriving->opacity(), 0);
    std::vector<int> heights{tall};
    ASSERT_TRUE(waitUntil([&] {
        if (view.scrollArea()->height() != heights.back()) heights.push_back(view.scrollArea()->height());
        return view.tabTransition() == 1;
    }));
    const int shortHeight = view.scrollArea()->height();
    EXPECT_LT(shortHeight, tall);
    EXPECT_EQ(heights, (std::vector<int>{tall, shortHeight}));
    EXPECT_EQ(view.sizeHint().height(), PanelHeader::preferredHeight() + ProviderRail::rowHeight() +
                                            PanelFooter::preferredHeight() + shortHeight);
    // Nothing of the transition is left behind: no effect on the card, no old picture.
    EXPECT_EQ(view.scrollArea()->widget()->graphicsEffect(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view.scrollArea()->viewport()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).size(), 0);
}

// The actions menu opens in the theme's colours, right-aligned under its button and
// inside the panel. With TALLYGLASS_RENDER_DIR set, the panel is kept in every theme as
// it opens on 1280 × 800 and 1600 × 1000 screens under a 24-pixel bar, the picker and
// the actions menu open.
TEST(PanelActionsMenu, FollowsTheThemeAndOpensInsideThePanel) {
    // A live model (a preview's cards have no actions), with Claude's fixture data.
    test::ScriptedPanelModel scripted;
    AppModel& model = *scripted.model;
    model.refresh(ProviderID::claude);
    ASSERT_TRUE(waitUntil([&] { return scripted.fakes[ProviderID::claude]->calls() == 1; }));
    scripted.fakes[ProviderID::claude]->succeed(0, test::quotaCardFixture().snapshot);
    ASSERT_TRUE(waitUntil([&] { return model.status(ProviderID::claude).snapshot.has_value(); }));
    for (const AppTheme theme : allAppThemes) {
        for (const QSize screen : {QSize(1280, 800), QSize(1600, 1000)}) {
            SCOPED_TRACE(std::string(rawValue(theme)) + " " + std::to_string(screen.height()));
            model.setTheme(theme);
            MenuBarContentView view(model);
            view.setAvailableHeight(screen.height() - 24 - 4);
            view.setShowThemePicker(true);
            view.resize(view.sizeHint());
            view.move(screen.width() - 400, 28);
            view.show();
            ASSERT_TRUE(waitUntil([&] { return view.isVisible(); }));
            EXPECT_LE(view.height(), screen.height() - 28);

            auto* button = view.card()->findChild<ProviderActionsMenu*>();
            ASSERT_NE(button, nullptr);
            ProviderActionsPopup* popup = button->popup();
            QImage menu;
            QRect menuArea;
            // The button opens the menu in a loop of its own: look and close from inside it.
            QTimer::singleShot(100, popup, [&] {
                menu = popup->grab().toImage();
                menuArea = popup->geometry();
                popup->close();
            });
            button->showMenu();
            ASSERT_FALSE(menu.isNull());
            const QRect panel(view.mapToGlobal(QPoint(0, 0)), view.size());
            EXPECT_TRUE(panel.contains(menuArea)) << menuArea.x() << "," << menuArea.y();
            EXPECT_EQ(menuArea.right(), button->mapToGlobal(QPoint(button->width() - 1, 0)).x());
            // Its face is the theme's dark glass, not the desktop's light menu.
            EXPECT_LT(menu.pixelColor(menu.width() / 2, 2).lightness(), 90);

            QImage shot = view.grab().toImage();
            QPainter painter(&shot);
            painter.drawImage(menuArea.topLeft() - panel.topLeft(), menu);
            painter.end();
            test::keepRender(shot,
                             QStringLiteral("panel-%1-%2x%3")
                                 .arg(QString::fromLatin1(rawValue(theme).data(), qsizetype(rawValue(theme).size())))
                                 .arg(screen.width())
                                 .arg(screen.height()));
        }
    }
}

}  // namespace
}  // namespace tallyglass
