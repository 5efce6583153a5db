#include "ui/theme/ThemeScope.h"

#include <QEasingCurve>
#include <QVariantAnimation>
#include <QWidget>

namespace tallyglass {

ThemeScope::ThemeScope(QWidget* root, AppTheme theme)
    : QObject(root),
      root_(root),
      theme_(theme),
      current_(tallyglass::tokens(theme)),
      from_(current_),
      target_(current_),
      animation_(new QVariantAnimation(this)) {
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(animationMilliseconds);
    // A critically damped spring settles without overshoot; OutCubic has its shape.
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { apply(ThemeTokens::interpolated(from_, target_, value.toDouble())); });
    // The eased value may stop a hair short of 1: land exactly on the target.
    connect(animation_, &QVariantAnimation::finished, this, [this] { apply(target_); });
}

ThemeScope* ThemeScope::install(QWidget* root, AppTheme theme) {
    if (root == nullptr) return nullptr;
    if (auto* existing = root->findChild<ThemeScope*>(QString(), Qt::FindDirectChildrenOnly)) {
        existing->setTheme(theme, false);
        return existing;
    }
    return new ThemeScope(root, theme);
}

ThemeScope* ThemeScope::find(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (auto* scope = w->findChild<ThemeScope*>(QString(), Qt::FindDirectChildrenOnly)) {
            return scope;
        }
    }
    return nullptr;
}

const ThemeTokens& ThemeScope::tokensFor(const QWidget* widget) {
    if (const ThemeScope* scope = find(widget)) return scope->current_;
    static const ThemeTokens fallback = tallyglass::tokens(AppTheme::ultraviolet);
    return fallback;
}

bool ThemeScope::isAnimating() const { return animation_->state() == QAbstractAnimation::Running; }

void ThemeScope::setTheme(AppTheme theme, bool animated) {
    theme_ = theme;
    target_ = tallyglass::tokens(theme);
    animation_->stop();
    if (!animated || current_ == target_) {
        apply(target_);
        return;
    }
    from_ = current_;
    animation_->start();
}

void ThemeScope::apply(const ThemeTokens& palette) {
    current_ = palette;
    // Every descendant, not just the root: windows parented into the tree (menus, pop-ups)
    // are surfaces of their own that a repaint of the root does not reach.
    root_->update();
    for (QWidget* child : root_->findChildren<QWidget*>()) child->update();
    emit tokensChanged();
}

}  // namespace tallyglass
