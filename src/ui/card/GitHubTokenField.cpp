/*
 * Wraps a frameless password line edit in a padded widget that paints its own dark rounded well.
 * Focus given to the wrapper is forwarded to the edit. The edit's text and placeholder colours are
 * re-read from the theme on every paint, and its background is transparent so the well shows
 * through.
 */
#include "ui/card/GitHubTokenField.h"

#include "ui/theme/Fonts.h"
#include "ui/theme/ThemeScope.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace tallyglass {

namespace {

constexpr qreal cornerRadius = 9;

// A bare line edit whose colours follow the inherited palette at paint time, so a theme
// switch (and its animation) recolours the typed dots and the placeholder.
class TokenLineEdit : public QLineEdit {
public:
    explicit TokenLineEdit(QWidget* parent) : QLineEdit(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        followTheme();
        QLineEdit::paintEvent(event);
    }

private:
    void followTheme() {
        const ThemeTokens& t = ThemeScope::tokensFor(this);
        const QColor text = t.ink;
        const QColor placeholder = withOpacity(t.ink, 0.34);
        const QPalette current = palette();
        // setPalette schedules another repaint. This equality check stops that repaint from
        // setting the palette again and again.
        if (current.color(QPalette::Text) == text && current.color(QPalette::PlaceholderText) == placeholder) return;
        QPalette p = current;
        p.setColor(QPalette::Text, text);
        p.setColor(QPalette::PlaceholderText, placeholder);
        // A transparent Base and Window let the well that GitHubTokenField paints show behind the
        // text.
        p.setColor(QPalette::Base, Qt::transparent);
        p.setColor(QPalette::Window, Qt::transparent);
        setPalette(p);  // only when a colour changed, so this never loops
    }
};

}  // namespace

GitHubTokenField::GitHubTokenField(QWidget* parent) : QWidget(parent), edit_(new TokenLineEdit(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(0);
    edit_->setFrame(false);
    // Password echo shows dots and also blocks copying or cutting the token out of the field.
    edit_->setEchoMode(QLineEdit::Password);
    edit_->setPlaceholderText(QString::fromUtf8(placeholder));
    edit_->setFont(Fonts::monospaced(12));
    edit_->setTextMargins(0, 0, 0, 0);
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    edit_->setAccessibleName(QStringLiteral("GitHub personal access token"));
    edit_->setAutoFillBackground(false);
    row->addWidget(edit_);
    // Width stretches with the row, and height stays at the edit's height plus the 7px top and
    // bottom margins.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Focusing the wrapper, for example by tabbing to it, puts the caret in the edit.
    setFocusProxy(edit_);
}

void GitHubTokenField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QPainterPath well;
    well.addRoundedRect(r, cornerRadius, cornerRadius);
    // Fixed black and white at low opacity, not theme tokens, so the well looks the same in every
    // theme.
    painter.fillPath(well, withOpacity(Qt::black, 0.28));
    QPainterPath rim;
    rim.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
    painter.strokePath(rim, QPen(withOpacity(Qt::white, 0.12), 1));
}

}  // namespace tallyglass
