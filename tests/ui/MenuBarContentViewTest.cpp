// The panel as the user drives it: the palette button opens and closes the theme
// picker, the refresh arrow turns exactly while the selected service loads, a rail tab
// selects its service and brings its card, the footer's buttons reach the model and the
// owner, and the column's size follows what it holds.

#include "MenuBarContentViewTestKit.h"
#include "RenderHarness.h"

#include "model/ProviderError.h"
#include "ui/card/ProviderActionsMenu.h"
#include "ui/card/ProviderCard.h"
#include "ui/card/ProviderCardIdentity.h"
#include "ui/controls/CircleButton.h"
#include "ui/controls/PanelButton.h"
#include "ui/controls/PanelScrollArea.h"
#include "ui/controls/PanelScrollHeight.h"
#include "ui/controls/PlainTextButton.h"
#include "ui/panel/PanelFooter.h"
#include "ui/panel/PanelHeader.h"
#include "ui/panel/ProviderRail.h"
#include "ui/panel/ProviderRailTab.h"
#include "ui/panel/ThemePicker.h"
#include "ui/panel/ThemeSwatch.h"
#include "ui/theme/ThemeScope.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>

namespace tallyglass {
namespace {

using test::click;
using test::waitUntil;

class MenuBarContentViewTest : public ::testing::Test {
protected:
    test::ScriptedPanelModel scripted;
    AppModel& model = *scripted.model;

    // The padding rows around the card, which never change height.
    static int fixedRows() {
        return PanelHeader::preferredHeight() + ProviderRail::rowHeight() + PanelFooter::preferredHeight();
    }
};

// Figures that cannot be kept, or sign-ins that cannot be read, are said in the header
// in place of the service's status line until the files are usable again.
TEST_F(MenuBarContentViewTest, TheHeaderSaysWhenTheLocalFilesAreInTrouble) {
    MenuBarContentView view(model);
    const std::filesystem::path settingsFile = scripted.settings.file();
    const auto refreshClaude = [&](int call) {
        model.refresh(ProviderID::claude);
        ASSERT_TRUE(waitUntil([&] { return scripted.fakes[ProviderID::claude]->calls() > call; }));
        scripted.fakes[ProviderID::claude]->succeed(call,
                                                    test::snapshotOf(ProviderID::claude, 0.4, scripted.clock->current));
        ASSERT_TRUE(waitUntil([&] { return !model.status(ProviderID::claude).isLoading; }));
    };

    // A folder where the file should be cannot be read, even by root.
    std::filesystem::create_directory(settingsFile);
    refreshClaude(0);
    const QString notice = QString::fromStdString("The settings file " + settingsFile.string() +
                                                  " is not a regular file; it is not read.");
    // The figures are saved on a worker; the header says so once that save has failed.
    EXPECT_TRUE(waitUntil([&] { return view.header()->statusLine() == notice; }))
        << view.header()->statusLine().toStdString();
    EXPECT_EQ(view.header()->toolTip(), notice);

    std::filesystem::remove(settingsFile);
    scripted.clock->current = scripted.clock->current.addingTimeInterval(300);
    refreshClaude(1);
    EXPECT_TRUE(waitUntil(
        [&] { return view.header()->statusLine() == QString::fromStdString(model.statusText(ProviderID::claude)); }));
    EXPECT_EQ(view.header()->toolTip(), QString());
}

TEST_F(MenuBarContentViewTest, BeforeAnyRefreshEveryTabShowsADash) {
    MenuBarContentView view(model);
    for (const ProviderID id : ProviderRail::order) {
        SCOPED_TRACE(std::string(rawValue(id)));
        ProviderRailTab* tab = view.rail()->tab(id);
        EXPECT_EQ(tab->headline(), QStringLiteral("—"));
        EXPECT_EQ(tab->tint(), withOpacity(tokens(model.theme()).ink, 0.34));
        EXPECT_EQ(tab->toolTip(), QString::fromUtf8(displayName(id).data()));
    }
    EXPECT_EQ(view.header()->statusLine(), QString::fromStdString(model.statusText(model.selectedTab())));
    EXPECT_EQ(view.header()->statusLine(), QStringLiteral("Not connected"));
}

TEST_F(MenuBarContentViewTest, PaletteButtonOpensAndClosesThePicker) {
    MenuBarContentView view(model);
    // Room to spare: the open row adds its height (on a small screen the card gives way).
    view.setAvailableHeight(4000);
    view.show();
    CircleButton* palette = view.header()->paletteButton();
    const int closedHeight = view.sizeHint().height();
    EXPECT_FALSE(view.themePicker()->isVisibleTo(&view));

    click(palette);
    EXPECT_TRUE(view.showThemePicker());
    EXPECT_TRUE(palette->isOn());
    ASSERT_TRUE(waitUntil([&] { return view.themePickerReveal() == 1 && palette->onAmount() == 1; }));
    EXPECT_TRUE(view.themePicker()->isVisibleTo(&view));
    EXPECT_EQ(view.themePicker()->revealOpacity(), 1);
    EXPECT_EQ(view.sizeHint().height(),
              closedHeight + ThemePicker::preferredHeight() + MenuBarContentView::pickerBottomPadding);
    // The rail sits below the open row.
    EXPECT_EQ(
        view.rail()->y() + ProviderRail::glowRoom,
        PanelHeader::preferredHeight() + ThemePicker::preferredHeight() + MenuBarContentView::pickerBottomPadding);

    click(palette);
    EXPECT_FALSE(view.showThemePicker());
    EXPECT_FALSE(palette->isOn());
    // Midway it is still there, fading.
    EXPECT_TRUE(view.themePicker()->isVisibleTo(&view));
    ASSERT_TRUE(waitUntil([&] { return view.themePickerReveal() == 0 && palette->onAmount() == 0; }));
    EXPECT_FALSE(view.themePicker()->isVisibleTo(&view));
    EXPECT_EQ(view.sizeHint().height(), closedHeight);
}

TEST_F(MenuBarContentViewTest, ASwatchSwitchesTheThemeAtOnceAndTheViewFollows) {
    MenuBarContentView view(model);
    view.show();
    view.setShowThemePicker(true);
    ASSERT_TRUE(waitUntil([&] { return view.themePickerReveal() == 1; }));

    ThemeSwatch* aurora = view.themePicker()->swatch(AppTheme::aurora);
    EXPECT_EQ(aurora->toolTip(), QStringLiteral("Aurora"));
    click(aurora);
    EXPECT_EQ(model.theme(), AppTheme::aurora);
    EXPECT_TRUE(aurora->isSelected());
    EXPECT_FALSE(view.themePicker()->swatch(AppTheme::ultraviolet)->isSelected());

    ThemeScope* scope = ThemeScope::find(&view);
    ASSERT_NE(scope, nullptr);
    EXPECT_TRUE(scope->isAnimating());
    ASSERT_TRUE(waitUntil([&] { return !scope->isAnimating(); }));
    EXPECT_EQ(scope->tokens(), tokens(AppTheme::aurora));
    // The picker stays open until the palette button closes it.
    EXPECT_TRUE(view.showThemePicker());

    // A hidden panel takes a new theme without animating.
    view.hide();
    model.setTheme(AppTheme::graphite);
    EXPECT_FALSE(scope->isAnimating());
    EXPECT_EQ(scope->tokens(), tokens(AppTheme::graphite));
}

TEST_F(MenuBarContentViewTest, RefreshArrowTurnsExactlyWhileTheSelectedServiceLoads) {
    MenuBarContentView view(model);
    view.show();
    CircleButton* refresh = view.header()->refreshButton();
    EXPECT_FALSE(refresh->isRotating());

    // Another service loading does not turn it.
    model.refresh(ProviderID::cursor);
    ASSERT_TRUE(waitUntil([&] { return model.status(ProviderID::cursor).isLoading; }));
    EXPECT_FALSE(refresh->spinning());
    EXPECT_FALSE(refresh->isRotating());

    click(refresh);
    ASSERT_TRUE(waitUntil([&] { return scripted.fakes[ProviderID::claude]->calls() == 1; }));
    EXPECT_TRUE(model.status(ProviderID::claude).isLoading);
    EXPECT_TRUE(refresh->spinning());
    EXPECT_TRUE(refresh->isRotating());
    EXPECT_EQ(view.header()->statusLine(), QStringLiteral("Refreshing…"));

    // Hidden, nothing turns; shown again, it resumes.
    view.hide();
    EXPECT_FALSE(refresh->isRotating());
    view.show();
    EXPECT_TRUE(refresh->isRotating());

    scripted.fakes[ProviderID::claude]->fail(0, ProviderError::network("The network connection was lost."));
    ASSERT_TRUE(waitUntil([&] { return !model.status(ProviderID::claude).isLoading; }));
    EXPECT_FALSE(refresh->spinning());
    EXPECT_FALSE(refresh->isRotating());
    EXPECT_EQ(refresh->rotation(), 0);
    // The failure without a snapshot: the status line turns to the error, the tab says "!".
    EXPECT_EQ(view.header()->statusLine(), QString::fromStdString(model.statusText(ProviderID::claude)));
    EXPECT_EQ(view.rail()->tab(ProviderID::claude)->headline(), QStringLiteral("!"));

    // Selecting the service that is still loading turns the arrow for it.
    view.rail()->tab(ProviderID::cursor)->click();
    EXPECT_TRUE(refresh->spinning());
    EXPECT_TRUE(refresh->isRotating());
}

TEST_F(MenuBarContentViewTest, ARailTabSelectsItsServiceAndBringsANewCard) {
    MenuBarContentView view(model);
    view.show();
    QPointer<ProviderCard> first = view.card();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->providerID(), ProviderID::claude);

    // A click anywhere on the tab's face counts, not just on its glyphs.
    ProviderRailTab* copilot = view.rail()->tab(ProviderID::copilot);
    QTest::mouseClick(copilot, Qt::LeftButton, Qt::NoModifier, QPoint(3, copilot->height() - 3));
    EXPECT_EQ(model.selectedTab(), ProviderID::copilot);
    ASSERT_NE(view.card(), nullptr);
    EXPECT_NE(view.card(), first.data());
    EXPECT_EQ(view.card()->providerID(), ProviderID::copilot);
    EXPECT_TRUE(view.card()->isVisibleTo(&view));
    // The old card goes once control is back in the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    // The highlight fades across rather than jumping.
    EXPECT_TRUE(view.rail()->isAnimating());
    ASSERT_TRUE(waitUntil([&] { return !view.rail()->isAnimating(); }));
    EXPECT_EQ(copilot->selectionWeight(), 1);
    EXPECT_EQ(view.rail()->tab(ProviderID::claude)->selectionWeight(), 0);
    EXPECT_EQ(copilot->headlineColor(), tokens(model.theme()).accentText);

    // The same card object stays while the same service stays selected.
    ProviderCard* second = view.card();
    copilot->click();
    EXPECT_EQ(view.card(), second);

    // A selection made elsewhere (the tray menu) is followed too.
    model.setSelectedTab(ProviderID::openai);
    EXPECT_EQ(view.card()->providerID(), ProviderID::openai);
    EXPECT_EQ(view.header()->statusLine(), QString::fromStdString(model.statusText(ProviderID::openai)));
}

TEST_F(MenuBarContentViewTest, FooterButtonsReachTheModelAndTheOwner) {
    MenuBarContentView view(model);
    view.show();
    QSignalSpy reports(&view, &MenuBarContentView::reportBugRequested);
    QSignalSpy quits(&view, &MenuBarContentView::quitRequested);
    PanelFooter* footer = view.footer();

    EXPECT_EQ(footer->reportBugButton()->toolTip(),
              QStringLiteral("Opens a prefilled GitHub issue. No email, account name or tokens are included."));
    EXPECT_EQ(footer->refreshAllButton()->text(), QStringLiteral("Refresh all"));
    EXPECT_EQ(footer->reportBugButton()->text(), QStringLiteral("Report a bug"));
    EXPECT_EQ(footer->quitButton()->text(), QStringLiteral("Quit"));

    click(footer->refreshAllButton());
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& [id, fake] : scripted.fakes) {
            if (fake->calls() != 1) return false;
        }
        return true;
    }));
    EXPECT_EQ(reports.count(), 0);
    EXPECT_EQ(quits.count(), 0);

    click(footer->reportBugButton());
    EXPECT_EQ(reports.count(), 1);
    click(footer->quitButton());
    EXPECT_EQ(quits.count(), 1);

    // "Report a bug" sits centred between its neighbours.
    const int leftGap = footer->reportBugButton()->x() - footer->refreshAllButton()->geometry().right();
    const int rightGap = footer->quitButton()->x() - footer->reportBugButton()->geometry().right();
    EXPECT_LE(std::abs(leftGap - rightGap), 1);
    EXPECT_EQ(footer->quitButton()->geometry().right() + 1, MenuBarContentView::width - PanelFooter::sidePadding);
}

// Opening the panel focuses its first button; only keyboard focus is marked.
TEST_F(MenuBarContentViewTest, FocusIsMarkedOnlyWhenItCameFromTheKeyboard) {
    MenuBarContentView view(model);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() != nullptr; }));
    auto* first = qobject_cast<PanelButton*>(QApplication::focusWidget());
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->showsFocus());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto* next = qobject_cast<PanelButton*>(QApplication::focusWidget());
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, first);
    EXPECT_TRUE(next->showsFocus());
}

// Tab from the footer goes on into the card: the control it lands on is scrolled into
// sight, even when the card was scrolled to its end.
TEST_F(MenuBarContentViewTest, TabIntoTheCardScrollsItsControlIntoSight) {
    MenuBarContentView view(model);
    view.setAvailableHeight(250);
    view.show();
    QApplication::setActiveWindow(&view);
    model.refresh(ProviderID::claude);
    ASSERT_TRUE(waitUntil([&] { return scripted.fakes[ProviderID::claude]->calls() == 1; }));
    scripted.fakes[ProviderID::claude]->succeed(0, test::snapshotOf(ProviderID::claude, 0.37, scripted.clock->now()));
    ASSERT_TRUE(waitUntil([&] { return view.card()->identity()->actionsMenu() != nullptr; }));
    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum());

    view.footer()->quitButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    ASSERT_TRUE(view.card()->isAncestorOf(focused));
    QWidget* viewport = view.scrollArea()->viewport();
    const QRect seen(focused->mapTo(viewport, QPoint(0, 0)), focused->size());
    EXPECT_TRUE(viewport->rect().contains(seen)) << seen.y() << " in " << viewport->height();
}

// What the preview renderer relies on: before any show(), sizeHint is the whole column,
// and resizing to it lays every part out in order, the card at its full height.
TEST_F(MenuBarContentViewTest, StaticLayoutIsTheWholeColumnBeforeItIsShown) {
    MenuBarContentView view(model, /*usesStaticLayout*/ true);
    EXPECT_EQ(view.scrollArea(), nullptr);
    const int card = view.card()->heightForWidth(MenuBarContentView::contentWidth);
    EXPECT_EQ(view.sizeHint(), QSize(400, fixedRows() + card + 4 + 10));

    view.resize(view.sizeHint());
    EXPECT_EQ(view.card()->geometry(),
              QRect(18, PanelHeader::preferredHeight() + ProviderRail::rowHeight(), 364, card));
    EXPECT_EQ(view.footer()->geometry().bottom() + 1, view.height());
    EXPECT_FALSE(view.isVisible());

    // The picker's row counts as soon as it is open, without an animation.
    view.setShowThemePicker(true);
    EXPECT_EQ(view.themePickerReveal(), 1);
    EXPECT_EQ(view.sizeHint().height(),
              fixedRows() + card + 14 + ThemePicker::preferredHeight() + MenuBarContentView::pickerBottomPadding);
}

TEST_F(MenuBarContentViewTest, SizeHintFollowsTheCardsHeight) {
    MenuBarContentView view(model, /*usesStaticLayout*/ true);
    const auto cardRow = [&] { return view.card()->heightForWidth(MenuBarContentView::contentWidth); };
    EXPECT_EQ(view.sizeHint().height(), fixedRows() + cardRow() + 14);

    // A snapshot arrives: the card changes what it shows, and the column follows it.
    model.refresh(ProviderID::claude);
    ASSERT_TRUE(waitUntil([&] { return scripted.fakes[ProviderID::claude]->calls() == 1; }));
    scripted.fakes[ProviderID::claude]->succeed(0, test::snapshotOf(ProviderID::claude, 0.37, scripted.clock->now()));
    ASSERT_TRUE(waitUntil([&] { return model.status(ProviderID::claude).snapshot.has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.sizeHint().height(), fixedRows() + cardRow() + 14);
    view.resize(view.sizeHint());
    EXPECT_EQ(view.footer()->geometry().bottom() + 1, view.height());
    EXPECT_EQ(view.rail()->tab(ProviderID::claude)->headline(), QStringLiteral("63%"));
}

TEST_F(MenuBarContentViewTest, ScrollAreaHeightComesFromTheScreen) {
    MenuBarContentView view(model);
    view.show();
    ASSERT_NE(view.scrollArea(), nullptr);
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const PanelScrollHeight limits = PanelScrollHeight::forScreen(screen->availableGeometry().height());
    const int card = view.card()->heightForWidth(MenuBarContentView::contentWidth);
    const int area = limits.heightFor(card + 4);
    EXPECT_EQ(view.scrollArea()->height(), area);
    EXPECT_EQ(view.sizeHint().height(), fixedRows() + area);
    // The card keeps the column's width; the bar appears only when there is more to see.
    EXPECT_EQ(view.card()->width(), 364);
    EXPECT_EQ(view.scrollArea()->indicator()->isVisibleTo(&view), card + 4 > area);
}

}  // namespace
}  // namespace tallyglass
