#pragma once

#include <QRectF>

class QPainter;

namespace tallyglass {

struct ThemeTokens;

// The panel's backdrop: the theme's base colour, three soft radial glows placed around the
// column's centre, and the glass gradient over them. The glows are placed from the centre,
// so a taller panel spreads them apart rather than cutting them off.
//
// The composition would be softened by a blur of half a point; over gradients this smooth
// such a blur changes no visible pixel, so it is left out.
namespace Atmosphere {

void paint(QPainter& painter, const QRectF& column, const ThemeTokens& t);

}  // namespace Atmosphere
}  // namespace tallyglass
