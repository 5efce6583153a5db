#pragma once

#include <QFont>
#include <QString>
#include <QtGlobal>

namespace tallyglass {

// Layout sizes are whole pixels; rounding text sizes up keeps the last glyph from clipping.
int ceilToInt(qreal value);

// The width of the widest whitespace-separated word: how narrow wrapped text can get.
qreal longestWordWidth(const QFont& font, const QString& text);

}  // namespace tallyglass
