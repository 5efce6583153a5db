/*
 * Text measuring helpers: rounding a real size up to whole pixels, and finding the advance of the
 * widest whitespace-delimited word.
 */
#include "ui/controls/TextMeasure.h"

#include <QFontMetricsF>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tallyglass {

// 12.1 becomes 13, while 12.0 stays 12.
int ceilToInt(qreal value) { return static_cast<int>(std::ceil(value)); }

qreal longestWordWidth(const QFont& font, const QString& text) {
    const QFontMetricsF metrics(font);
    qreal longest = 0;
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    // Empty or all-whitespace text yields no words, so the result is 0.
    for (const QString& word : text.split(whitespace, Qt::SkipEmptyParts)) {
        longest = std::max(longest, metrics.horizontalAdvance(word));
    }
    return longest;
}

}  // namespace tallyglass
