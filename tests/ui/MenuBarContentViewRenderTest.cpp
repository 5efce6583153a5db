// The whole panel drawn offscreen at scale 2 in every theme from a preview model, as the
// preview renderer draws it. With TALLYGLASS_RENDER_DIR set the images are kept for a look.

#include "MenuBarContentViewTestKit.h"
#include "QuotaCardTestFixtures.h"
#include "RenderHarness.h"

#include "ui/card/ProviderCard.h"
#include "ui/controls/PanelScrollArea.h"
#include "ui/panel/ProviderRail.h"
#include "ui/panel/ProviderRailTab.h"
#include "ui/theme/Semantic.h"
#include "ui/theme/ThemeTokens.h"

#include <QPainter>
#include <QScrollBar>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace tallyglass {
namespace {

// Claude from the quota-card fixture; Copilot comfortable, Cursor running low, ChatGPT
// with nothing to measure.
std::vector<ProviderSnapshot> previewSnapshots() {
    const auto fixture = test::quotaCardFixture();
    std::vector<ProviderSnapshot> snapshots{fixture.snapshot};
    snapshots.push_back(test::snapshotOf(ProviderID::copilot, 0.3, fixture.now(), "Premium requests"));
    snapshots.push_back(test::snapshotOf(ProviderID::cursor, 0.6, fixture.now(), "Included usage"));
    ProviderSnapshot openai = test::snapshotOf(ProviderID::openai, 0, fixture.now(), "Codex tasks");
    openai.windows.front().usedFraction.reset();
    snapshots.push_back(openai);
    return snapshots;
}

// Pixels inside `area` (points) of exactly `color`, opaque, at scale 2.
int pixelsOf(const QImage& image, const QRect& area, const QColor& color) {
    int count = 0;
    const QRect pixels(area.topLeft() * 2, area.size() * 2);
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            if (image.pixel(x, y) == color.rgba()) ++count;
        }
    }
    return count;
}

class MenuBarContentViewRenderTest : public test::PinnedDateTexts {};

TEST_F(MenuBarContentViewRenderTest, WholePanelInEveryTheme) {
    test::ScriptedPanelModel scripted(previewSnapshots());
    AppModel& model = *scripted.model;
    std::vector<QImage> renders;
    for (const AppTheme theme : allAppThemes) {
        SCOPED_TRACE(std::string(rawValue(theme)));
        model.setTheme(theme);
        MenuBarContentView view(model, /*usesStaticLayout*/ true);
        view.setShowThemePicker(true);
        view.resize(view.sizeHint());
        QImage image(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        view.render(&image, {}, {}, QWidget::DrawChildren);
        test::keepRender(image, QStringLiteral("panel-%1").arg(rawValue(theme).data()));
        renders.push_back(image);

        EXPECT_EQ(image.width(), 800);
        // The atmosphere covers the whole column: no see-through corner.
        for (const QPoint corner : {QPoint(0, 0), QPoint(image.width() - 1, image.height() - 1)}) {
            EXPECT_EQ(qAlpha(image.pixel(corner)), 255);
        }
        // The unselected Cursor tab shows its warning; the comfortable Copilot tab does not.
        const auto tabArea = [&](ProviderID id) {
            ProviderRailTab* tab = view.rail()->tab(id);
            return QRect(tab->mapTo(&view, QPoint(0, 0)), tab->size());
        };
        EXPECT_GT(pixelsOf(image, tabArea(ProviderID::cursor), Semantic::warning()), 0);
        EXPECT_EQ(pixelsOf(image, tabArea(ProviderID::copilot), Semantic::warning()), 0);
        EXPECT_EQ(view.rail()->tab(ProviderID::cursor)->headline(), QStringLiteral("40%"));
        EXPECT_EQ(view.rail()->tab(ProviderID::openai)->headline(), QStringLiteral("ok"));
    }
    // Side by side, for comparing the themes at a glance.
    QImage sideBySide(renders.front().width() * 3, renders.front().height(), QImage::Format_ARGB32_Premultiplied);
    sideBySide.fill(Qt::transparent);
    {
        QPainter painter(&sideBySide);
        for (std::size_t i = 0; i < renders.size(); ++i) {
            QImage plain = renders[i];
            plain.setDevicePixelRatio(1);
            painter.drawImage(int(i) * plain.width(), 0, plain);
        }
    }
    test::keepRender(sideBySide, QStringLiteral("panel-themes"));
}

// The selected tab keeps a warning's colour rather than turning to the accent's text.
TEST_F(MenuBarContentViewRenderTest, TheSelectedTabKeepsItsWarning) {
    test::ScriptedPanelModel scripted(previewSnapshots());
    AppModel& model = *scripted.model;
    model.setSelectedTab(ProviderID::cursor);
    for (const AppTheme theme : allAppThemes) {
        SCOPED_TRACE(std::string(rawValue(theme)));
        model.setTheme(theme);
        MenuBarContentView view(model, /*usesStaticLayout*/ true);
        const QImage image = test::renderWidget(view, MenuBarContentView::width);
        ProviderRailTab* cursor = view.rail()->tab(ProviderID::cursor);
        ASSERT_EQ(cursor->selectionWeight(), 1);
        EXPECT_EQ(cursor->headlineColor(), Semantic::warning());
        EXPECT_GT(pixelsOf(image, QRect(cursor->mapTo(&view, QPoint(0, 0)), cursor->size()), Semantic::warning()), 0);
        // Good news is not a warning: the selected Copilot tab would read in the accent.
        EXPECT_NE(view.rail()->tab(ProviderID::copilot)->tint(), Semantic::warning());
    }
}

// The tray panel's own layout: a short card in a scroller of the screen's floor height,
// and a long one that scrolls, with its thin bar over the right-hand padding.
TEST_F(MenuBarContentViewRenderTest, ScrollingPanel) {
    test::ScriptedPanelModel scripted(previewSnapshots());
    AppModel& model = *scripted.model;
    model.setSelectedTab(ProviderID::cursor);
    MenuBarContentView view(model);
    view.show();
    const QImage shortCard = test::renderWidget(view, MenuBarContentView::width);
    test::keepRender(shortCard, QStringLiteral("panel-scrolling-short"));
    EXPECT_EQ(shortCard.size(), view.sizeHint() * 2);
    EXPECT_FALSE(view.scrollArea()->indicator()->isVisible());

    view.rail()->tab(ProviderID::claude)->click();
    ASSERT_TRUE(test::waitUntil([&] { return !view.rail()->isAnimating(); }));
    const QImage longCard = test::renderWidget(view, MenuBarContentView::width);
    test::keepRender(longCard, QStringLiteral("panel-scrolling-long"));
    EXPECT_TRUE(view.scrollArea()->indicator()->isVisible());
    EXPECT_EQ(view.card()->width(), MenuBarContentView::contentWidth);
}

// A tab switch stopped while the old card fades out: the card's row may not turn lighter
// than either card at rest; a picture of the old card taken over an opaque fill shows as
// a light block here.
TEST_F(MenuBarContentViewRenderTest, ATabSwitchFadesWithoutALightBlock) {
    for (const AppTheme theme : allAppThemes) {
        SCOPED_TRACE(std::string(rawValue(theme)));
        test::ScriptedPanelModel scripted(previewSnapshots());
        AppModel& model = *scripted.model;
        model.setTheme(theme);
        MenuBarContentView view(model);
        view.show();
        const auto render = [&] { return test::renderWidget(view, MenuBarContentView::width); };
        const auto cardRow = [&] {
            QWidget* viewport = view.scrollArea()->viewport();
            return QRect(viewport->mapTo(&view, QPoint(0, 0)), viewport->size());
        };
        const QImage before = render();
        const QRect rowBefore = cardRow();

        model.setSelectedTab(ProviderID::copilot);
        QVariantAnimation* fade = nullptr;
        for (QVariantAnimation* animation : view.findChildren<QVariantAnimation*>()) {
            if (animation->duration() == MenuBarContentView::tabMilliseconds) fade = animation;
        }
        ASSERT_NE(fade, nullptr);
        ASSERT_EQ(fade->state(), QAbstractAnimation::Running);
        fade->pause();
        // The old card well on its way out (about a third of it left).
        fade->setCurrentTime(int(MenuBarContentView::tabMilliseconds * MenuBarContentView::tabMidpoint * 0.8));
        ASSERT_GT(view.tabTransition(), 0.3);
        ASSERT_LT(view.tabTransition(), MenuBarContentView::tabMidpoint);
        const QImage midway = render();
        const QRect rowMidway = cardRow();
        test::keepRender(midway, QStringLiteral("panel-tab-switch-%1").arg(rawValue(theme).data()));

        fade->resume();
        ASSERT_TRUE(test::waitUntil([&] { return view.tabTransition() >= 1 && !view.rail()->isAnimating(); }));
        const QImage after = render();
        const QRect row = rowBefore.intersected(rowMidway).intersected(cardRow());
        ASSERT_GT(row.height(), 40);

        int lighter = 0;
        QPoint first;
        for (int y = row.top() * 2; y <= row.bottom() * 2; ++y) {
            for (int x = row.left() * 2; x <= row.right() * 2; ++x) {
                const int old = qGray(before.pixel(x, y));
                const int fresh = qGray(after.pixel(x, y));
                const int excess = qGray(midway.pixel(x, y)) - std::max(old, fresh);
                // Where both cards show the same (mostly the bare background) nothing may
                // brighten; elsewhere text drawn through the fade's offscreen picture has
                // slightly different edges (up to about 25 grey levels), a block far more.
                const bool alike = std::abs(old - fresh) <= 4;
                if ((alike && excess > 8) || excess > 60) {
                    if (lighter++ == 0) first = QPoint(x, y);
                }
            }
        }
        // A few hundred pixels of glyph and rim edges differ through the fade's picture;
        // the light block covered the whole row (about 590 000 pixels here).
        const int rowPixels = row.width() * row.height() * 4;
        EXPECT_LT(lighter, rowPixels / 500) << "first at " << first.x() << "," << first.y();
    }
}

}  // namespace
}  // namespace tallyglass
