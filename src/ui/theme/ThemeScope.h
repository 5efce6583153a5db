#pragma once

#include "model/AppTheme.h"
#include "ui/theme/ThemeTokens.h"

#include <QObject>

class QVariantAnimation;
class QWidget;

namespace tallyglass {

// The palette inherited by a widget tree. Installed on the panel's root widget; every
// widget below it reads its colours in paintEvent through tokensFor(this), so switching
// the theme recolours the whole tree at once — animated as the panel does it, 0.3 s,
// eased without overshoot, repainting every descendant on each step.
class ThemeScope : public QObject {
    Q_OBJECT

public:
    // The scope of `root` (created as its child on the first call, so it dies with the
    // root), set to `theme` without animation.
    static ThemeScope* install(QWidget* root, AppTheme theme);

    // The current palette of the nearest scope at or above `widget`; the ultraviolet
    // palette when there is none (or `widget` is null). The reference stays valid until
    // the scope's next step: copy it if you keep it past the paint.
    static const ThemeTokens& tokensFor(const QWidget* widget);
    // The nearest scope at or above `widget`, if any.
    static ThemeScope* find(const QWidget* widget);

    AppTheme theme() const { return theme_; }
    const ThemeTokens& tokens() const { return current_; }
    bool isAnimating() const;

    // Switches to `theme`. Animated, the palette moves from wherever it is now (also in
    // the middle of an earlier switch) and ends exactly on the target's palette.
    void setTheme(AppTheme theme, bool animated);

    static constexpr int animationMilliseconds = 300;

signals:
    // After every change of the current palette, each animation step included.
    void tokensChanged();

private:
    ThemeScope(QWidget* root, AppTheme theme);
    void apply(const ThemeTokens& palette);

    QWidget* root_;
    AppTheme theme_;
    ThemeTokens current_;
    ThemeTokens from_;
    ThemeTokens target_;
    QVariantAnimation* animation_;
};

}  // namespace tallyglass
