#include "ui/UsageDetailsViewText.h"

#include "ui/TextMeasure.h"
#include "ui/ThemeScope.h"

#include <QFontMetricsF>
#include <QPainter>

#include <utility>

namespace tallyglass {

namespace {
// Wide and tall enough to stand for "unbounded" when measuring.
constexpr qreal unbounded = 1e6;

}  // namespace

UsageDetailsViewText::UsageDetailsViewText(QString text, QFont font, Colour colour, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), font_(std::move(font)), colour_(colour) {
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void UsageDetailsViewText::setLineAlignment(Qt::Alignment alignment) {
    alignment_ = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void UsageDetailsViewText::setWordWrap(bool wrap) {
    wrap_ = wrap;
    // A wrapping text must be free to grow vertically: with a fixed vertical policy a box
    // layout caps it at its one-line height even when height-for-width asks for more.
    QSizePolicy policy(QSizePolicy::Preferred, wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    updateGeometry();
}

int UsageDetailsViewText::flags() const {
    return static_cast<int>(alignment_ | Qt::AlignTop) | (wrap_ ? Qt::TextWordWrap : 0);
}

QSizeF UsageDetailsViewText::textSize(qreal width) const {
    return QFontMetricsF(font_).boundingRect(QRectF(0, 0, width, unbounded), flags(), text_).size();
}

QSize UsageDetailsViewText::sizeHint() const {
    // The unwrapped size: as wide as the longest line would like to be.
    const QSizeF size = textSize(unbounded);
    return {ceilToInt(size.width()), ceilToInt(size.height())};
}

QSize UsageDetailsViewText::minimumSizeHint() const {
    if (!wrap_) return sizeHint();
    // Wrapping can narrow the text down to its longest word, no further.
    return {ceilToInt(longestWordWidth(font_, text_)), ceilToInt(QFontMetricsF(font_).height())};
}

bool UsageDetailsViewText::hasHeightForWidth() const { return wrap_; }

int UsageDetailsViewText::heightForWidth(int width) const {
    return ceilToInt(textSize(width).height());
}

void UsageDetailsViewText::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = ThemeScope::tokensFor(this);
    QPainter painter(this);
    painter.setFont(font_);
    painter.setPen(withOpacity(t.*colour_.token, colour_.opacity));
    painter.drawText(QRectF(rect()), flags(), text_);
}

}  // namespace tallyglass
