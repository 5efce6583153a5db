#pragma once

#include <QColor>
#include <QPainterPath>

class QPainter;

namespace tallyglass {

// A soft glow (a shadow without offset) around a shape: the shape's silhouette blurred
// and filled with `color`. `radius` is the blur radius in points as the views name it; it
// is drawn as a Gaussian of standard deviation radius / 2, so the glow fades out about
// 1.5 × radius beyond the shape. Painted at the painter's device pixel ratio so it stays
// smooth on a high-density screen. The shape itself is not drawn.
void paintGlow(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal radius);

// How far beyond its shape a glow of `radius` reaches, in points.
qreal glowReach(qreal radius);

// Strokes `shape` with a `width`-point line inside its edge, blurred by `radius` and kept
// inside the shape: a soft inset shade.
void paintInnerShade(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal width, qreal radius);

}  // namespace tallyglass
