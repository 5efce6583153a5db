/*
 * Tests ThemeScope, which lets every descendant of a widget read its theme's tokens through
 * tokensFor. Each test builds a small tree, root > middle > swatch. The swatch paints its whole
 * rect in the inherited bg, so rendering it and reading one pixel shows which palette it actually
 * got. The tests cover the fallback when there is no scope, lookup of the nearest scope, reuse of
 * a scope on a second install, an instant switch that repaints, an animated switch, and
 * retargeting or destroying the scope mid-animation.
 */
#include "RenderHarness.h"
#include "ui/theme/ThemeScope.h"

#include <QPainter>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tallyglass {
namespace {

// Paints itself in the inherited background colour, as every panel view reads its palette.
class Swatch : public QWidget {
public:
    // The fixed 40×20 size lets renderWidget at width 40 and dpr 1 give an image whose centre
    // pixel is (20, 10).
    explicit Swatch(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(40, 20); }
    // Counted so a test can wait until a repaint has actually happened.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), ThemeScope::tokensFor(this).bg);
    }
};

// root > middle > swatch, the swatch two levels below the widget holding the scope.
struct Tree {
    // Only root is owned here. middle and swatch are Qt children and are deleted with it, so
    // root.reset() tears the whole tree down, scope included.
    std::unique_ptr<QWidget> root = std::make_unique<QWidget>();
    QWidget* middle = new QWidget(root.get());
    Swatch* swatch = new Swatch(middle);
    Tree() {
        (new QVBoxLayout(root.get()))->addWidget(middle);
        (new QVBoxLayout(middle))->addWidget(swatch);
    }
    QColor swatchColour() {
        const QImage image = test::renderWidget(*swatch, 40, 1);
        return image.pixelColor(20, 10);
    }
};

// Rebuilds the colour as plain RGB with full alpha, the form that pixelColor gives for an opaque
// pixel. Equality then does not depend on the token colour's spec or alpha.
QColor opaque(const QColor& c) { return QColor(c.red(), c.green(), c.blue()); }

// Both a null widget and a widget with no scope above it fall back to the ultraviolet tokens.
TEST(ThemeScope, WithoutAScopeEveryWidgetSeesUltraviolet) {
    const ThemeTokens ultraviolet = tokens(AppTheme::ultraviolet);
    EXPECT_EQ(ThemeScope::tokensFor(nullptr), ultraviolet);
    Tree tree;
    EXPECT_EQ(ThemeScope::find(tree.swatch), nullptr);
    EXPECT_EQ(ThemeScope::tokensFor(tree.swatch), ultraviolet);
    EXPECT_EQ(tree.swatchColour(), opaque(ultraviolet.bg));
}

// sibling hangs directly off root, so it sees the outer scope while the swatch sees the nearer
// inner one. Installing again on root returns the same scope and re-themes it; a null host yields
// null.
TEST(ThemeScope, TheNearestScopeWinsAndInstallingAgainReusesIt) {
    Tree tree;
    Swatch* sibling = new Swatch(tree.root.get());
    ThemeScope* outer = ThemeScope::install(tree.root.get(), AppTheme::aurora);
    ThemeScope* inner = ThemeScope::install(tree.middle, AppTheme::graphite);
    EXPECT_EQ(ThemeScope::find(tree.swatch), inner);
    EXPECT_EQ(ThemeScope::tokensFor(tree.swatch), tokens(AppTheme::graphite));
    EXPECT_EQ(ThemeScope::tokensFor(sibling), tokens(AppTheme::aurora));
    EXPECT_EQ(tree.swatchColour(), opaque(tokens(AppTheme::graphite).bg));

    EXPECT_EQ(ThemeScope::install(tree.root.get(), AppTheme::ultraviolet), outer);
    EXPECT_EQ(outer->theme(), AppTheme::ultraviolet);
    EXPECT_EQ(ThemeScope::tokensFor(sibling), tokens(AppTheme::ultraviolet));
    EXPECT_EQ(ThemeScope::install(nullptr, AppTheme::aurora), nullptr);
}

TEST(ThemeScope, SwitchingWithoutAnimationRecoloursAndRepaintsDescendantsAtOnce) {
    Tree tree;
    ThemeScope* scope = ThemeScope::install(tree.root.get(), AppTheme::ultraviolet);
    tree.root->show();
    // Waits for the first paint after show, so that any later rise in paints comes from the theme
    // switch and not from showing the tree.
    ASSERT_TRUE(test::waitUntil([&] { return tree.swatch->paints > 0; }));
    const int paintsBefore = tree.swatch->paints;
    QSignalSpy changed(scope, &ThemeScope::tokensChanged);

    // Without animation, the switch emits tokensChanged exactly once and the new tokens are
    // readable at once.
    scope->setTheme(AppTheme::graphite, false);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(scope->isAnimating());
    EXPECT_EQ(ThemeScope::tokensFor(tree.swatch), tokens(AppTheme::graphite));
    // The swatch never asked for it: the scope schedules the repaint of the whole tree.
    EXPECT_TRUE(test::waitUntil([&] { return tree.swatch->paints > paintsBefore; }));
    EXPECT_EQ(tree.swatchColour(), opaque(tokens(AppTheme::graphite).bg));
}

TEST(ThemeScope, AnAnimatedSwitchPassesBetweenThePalettesAndEndsExactlyOnTheTarget) {
    Tree tree;
    ThemeScope* scope = ThemeScope::install(tree.root.get(), AppTheme::ultraviolet);
    const ThemeTokens from = tokens(AppTheme::ultraviolet);
    const ThemeTokens to = tokens(AppTheme::aurora);
    std::vector<ThemeTokens> steps;
    // Records the tokens at every emission, so the test can see the intermediate palettes as well
    // as the last one.
    QObject::connect(scope, &ThemeScope::tokensChanged, [&] { steps.push_back(scope->tokens()); });

    scope->setTheme(AppTheme::aurora, true);
    // theme() reports the target at once, while tokens() still move toward it.
    EXPECT_EQ(scope->theme(), AppTheme::aurora);
    EXPECT_TRUE(scope->isAnimating());
    ASSERT_TRUE(test::waitUntil([&] { return !scope->isAnimating(); }));

    EXPECT_EQ(scope->tokens(), to);
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps.back(), to);
    const bool passedBetween =
        std::any_of(steps.begin(), steps.end(), [&](const ThemeTokens& s) { return s != from && s != to; });
    EXPECT_TRUE(passedBetween);
}

TEST(ThemeScope, RetargetingMidwayContinuesFromWhereItIsAndDyingMidwayIsSafe) {
    Tree tree;
    ThemeScope* scope = ThemeScope::install(tree.root.get(), AppTheme::ultraviolet);
    scope->setTheme(AppTheme::aurora, true);
    // Waits until the tokens have left the start, so the snapshot taken next lies partway through
    // the animation.
    ASSERT_TRUE(test::waitUntil([&] { return scope->tokens() != tokens(AppTheme::ultraviolet); }));
    const ThemeTokens midway = scope->tokens();

    scope->setTheme(AppTheme::graphite, true);
    EXPECT_EQ(scope->tokens(), midway);  // no jump back to either end
    ASSERT_TRUE(test::waitUntil([&] { return !scope->isAnimating(); }));
    EXPECT_EQ(scope->tokens(), tokens(AppTheme::graphite));

    scope->setTheme(AppTheme::aurora, true);
    tree.root.reset();  // the scope and its animation go with the root
    // The predicate never holds, so this only pumps events for twice the animation length after
    // the tree is gone. Nothing is asserted; the test just has to finish.
    test::waitUntil([] { return false; }, 2 * ThemeScope::animationMilliseconds);
}

}  // namespace
}  // namespace tallyglass
