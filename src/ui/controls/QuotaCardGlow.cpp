/*
 * Renders soft glows and inset shades by drawing a shape into an offscreen image at device
 * resolution. Only the alpha channel is blurred, with three rounds of row and column box blurs,
 * and the result is recoloured with one premultiplied colour. paintGlow enlarges the area by
 * glowReach so the blur has room outside the shape. paintInnerShade keeps the shape's bounds and
 * clips the drawn image back to the shape. Both skip empty shapes and fully transparent colours.
 */
#include "ui/controls/QuotaCardGlow.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace tallyglass {
namespace {

// One pass of a running-sum box blur over the alpha channel, along rows or columns.
void boxBlurPass(std::vector<float>& alpha, int width, int height, int boxRadius, bool rows) {
    // A zero radius leaves the alpha untouched, as happens for very small sigmas.
    if (boxRadius <= 0) return;
    const int lines = rows ? height : width;
    const int length = rows ? width : height;
    const int stride = rows ? 1 : width;
    // Always divides by the full window of 2r+1 samples, so near the edges the missing samples act
    // as zeros.
    const float scale = 1.0f / float(2 * boxRadius + 1);
    std::vector<float> line(length);
    for (int l = 0; l < lines; ++l) {
        float* start = alpha.data() + (rows ? l * width : l);
        // Works on a copy of the line, so each read sees unblurred values while results are
        // written in place.
        for (int i = 0; i < length; ++i) line[i] = start[i * stride];
        float sum = 0;
        // Outside the image counts as transparent.
        for (int i = 0; i <= std::min(boxRadius, length - 1); ++i) sum += line[i];
        for (int i = 0; i < length; ++i) {
            start[i * stride] = sum * scale;
            // Slides the window: it adds sample i+r+1 and drops i−r, so the sum then covers
            // i+1−r..i+1+r.
            const int enter = i + boxRadius + 1;
            const int leave = i - boxRadius;
            if (enter < length) sum += line[enter];
            if (leave >= 0) sum -= line[leave];
        }
    }
}

// Three box blurs approximate a Gaussian of standard deviation sigma (in pixels).
void gaussianBlur(std::vector<float>& alpha, int width, int height, qreal sigma) {
    // Box width for n=3 passes is sqrt(12σ²/n + 1). For σ=4 that is sqrt(65) ≈ 8.06, so the radius
    // is lround(3.53) = 4.
    const qreal boxWidth = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    const int boxRadius = int(std::lround((boxWidth - 1) / 2));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurPass(alpha, width, height, boxRadius, true);
        boxBlurPass(alpha, width, height, boxRadius, false);
    }
}

qreal pixelRatio(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    // A missing device or a ratio below 1 falls back to 1.
    return device != nullptr ? std::max<qreal>(device->devicePixelRatioF(), 1) : 1;
}

// Renders `fill` through the painter's transform into an image around `area`, blurs its
// alpha by `sigma` points and returns it coloured with `color`, positioned at `origin`.
QImage blurred(QPainter& painter, const QRectF& area, qreal sigma, const QColor& color,
               const std::function<void(QPainter&)>& fill, QPointF& origin) {
    const qreal dpr = pixelRatio(painter);
    // Rounds outwards to whole device pixels. The area (10.3, 5, 20×10) at ratio 2 becomes pixels
    // (20, 10, 41×20), with origin (10, 5) in points.
    const QRect pixels = QRectF(area.topLeft() * dpr, area.size() * dpr).toAlignedRect();
    origin = QPointF(pixels.topLeft()) / dpr;
    QImage mask(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    // A zero-sized or unallocatable image returns a null image, which both callers test for.
    if (mask.isNull()) return {};
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        // Scaling and then translating puts a point p at pixel (p − origin) × ratio.
        p.translate(-origin);
        fill(p);
    }
    const int width = mask.width();
    const int height = mask.height();
    std::vector<float> alpha(std::size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        // Only alpha is kept; the shape is filled in black, so the colour channels carry nothing.
        for (int x = 0; x < width; ++x) alpha[std::size_t(y) * width + x] = float(qAlpha(line[x]));
    }
    // The blur works in device pixels, so sigma is converted from points.
    gaussianBlur(alpha, width, height, sigma * dpr);

    QImage out(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    const QColor rgb = color.toRgb();
    // The colour's own alpha scales the blurred mask.
    const float opacity = float(rgb.alphaF());
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float a = std::clamp(alpha[std::size_t(y) * width + x] * opacity, 0.0f, 255.0f);
            // Premultiplies each channel by the alpha. With a = 128 and red 255, the stored red is
            // 128.
            const auto premultiply = [a](int component) { return int(component * a / 255.0f + 0.5f); };
            line[x] = qRgba(premultiply(rgb.red()), premultiply(rgb.green()), premultiply(rgb.blue()), int(a + 0.5f));
        }
    }
    // Tags the image with the ratio so drawImage places it at its size in points.
    out.setDevicePixelRatio(dpr);
    return out;
}

}  // namespace

// Three standard deviations of radius/2, plus one point. Radius 8 gives ceil(12)+1 = 13; a
// negative radius counts as 0 and gives 1.
qreal glowReach(qreal radius) { return std::ceil(1.5 * std::max<qreal>(radius, 0)) + 1; }

void paintGlow(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal radius) {
    if (shape.isEmpty() || color.alpha() == 0) return;
    const qreal reach = glowReach(radius);
    const QRectF area = shape.boundingRect().adjusted(-reach, -reach, reach, reach);
    QPointF origin;
    const QImage glow = blurred(
        painter, area, radius / 2, color, [&](QPainter& p) { p.fillPath(shape, Qt::black); }, origin);
    if (!glow.isNull()) painter.drawImage(origin, glow);
}

void paintInnerShade(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal width, qreal radius) {
    if (shape.isEmpty() || color.alpha() == 0) return;
    const QRectF area = shape.boundingRect();
    QPointF origin;
    const QImage shade = blurred(
        painter, area, radius / 2, color,
        [&](QPainter& p) {
            p.setClipPath(shape);
            // Twice the width, centred on the edge: the half inside the clip is the border.
            p.strokePath(shape, QPen(Qt::black, 2 * width));
        },
        origin);
    if (shade.isNull()) return;
    painter.save();
    // Intersecting keeps any clip the caller had set; save and restore stop the shape clip from
    // leaking out.
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.drawImage(origin, shade);
    painter.restore();
}

}  // namespace tallyglass
