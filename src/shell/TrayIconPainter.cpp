#include "shell/TrayIconPainter.h"

#include "ui/theme/Fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace tallyglass::TrayIconPainter {
namespace {

const QColor discColor(22, 24, 32, 235);
const QColor noDataInk(200, 204, 212);

// The largest font size at which `text` fits `width` by `height`, from `start` down.
QFont fittingFont(const QString& text, qreal start, qreal width, qreal height) {
    for (qreal pixelSize = start; pixelSize > 5; pixelSize -= 0.5) {
        QFont font = Fonts::inter(pixelSize, QFont::Bold);
        const QFontMetricsF metrics(font);
        if (metrics.horizontalAdvance(text) <= width && metrics.capHeight() <= height) return font;
    }
    return Fonts::inter(6, QFont::Bold);
}

}  // namespace

QImage paint(const TrayIconFace& face, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const qreal stroke = std::max(2.0, size / 9.0);
    const QRectF outer(0.5, 0.5, size - 1.0, size - 1.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(discColor);
    painter.drawEllipse(outer);

    const QRectF ring = outer.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    const QColor color = face.ringColor();
    // The whole track, thinner than the share: in the face's colour, so a ring with little
    // or nothing left still reads as critical at a glance; plain grey for no data.
    const qreal track = std::max(1.0, stroke * 0.5);
    QColor trackInk = color;
    if (face.remainingPercent) trackInk.setAlphaF(0.7);
    painter.setBrush(Qt::NoBrush);
    // The failing face: a whole ring at full width, unlike any share, so it reads as "not
    // a figure" even in a glance at a crowded panel.
    painter.setPen(QPen(trackInk, face.failing && !face.remainingPercent ? stroke : track));
    painter.drawEllipse(ring);

    if (face.remainingPercent) {
        // Clockwise from twelve o'clock; nothing left draws no arc, the track says it.
        const int percent = std::clamp(*face.remainingPercent, 0, 100);
        painter.setPen(QPen(color, stroke, Qt::SolidLine, percent >= 100 ? Qt::FlatCap : Qt::RoundCap));
        if (percent >= 100) {
            painter.drawEllipse(ring);
        } else if (percent > 0) {
            painter.drawArc(ring, 90 * 16, -std::max(percent * 360 * 16 / 100, 4 * 16));
        }
    }

    const qreal inner = size - 2 * stroke - 2;
    const QString text = face.text();
    // Two digits cannot be read below 20 pixels; one can, and it is the one that matters.
    if (face.remainingPercent && (size >= 20 || text.size() == 1)) {
        painter.setFont(fittingFont(text, size * 0.5, inner * 0.92, inner * 0.6));
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, text);
    } else if (face.failing) {
        // Drawn, not set in a font: a stroke and a dot stay legible down to 16 pixels.
        const qreal width = std::max(1.6, size / 9.0);
        const qreal top = size * 0.30, bottom = size * 0.56, dot = size * 0.70;
        painter.setPen(QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(size / 2.0, top), QPointF(size / 2.0, bottom));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(size / 2.0, dot), width * 0.62, width * 0.62);
    } else if (face.remainingPercent) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        const qreal dot = size * 0.22;
        painter.drawEllipse(QPointF(size / 2.0, size / 2.0), dot, dot);
    } else {
        // A short dash, like the em dash the panel shows for no data: a bar across the
        // disc would read as a "no entry" sign.
        const qreal half = std::max(2.0, inner * 0.2);
        painter.setPen(QPen(noDataInk, std::max(1.2, size / 16.0), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(size / 2.0 - half, size / 2.0), QPointF(size / 2.0 + half, size / 2.0));
    }
    painter.end();
    return image;
}

QIcon icon(const TrayIconFace& face) {
    QIcon result;
    for (const int size : sizes) result.addPixmap(QPixmap::fromImage(paint(face, size)));
    return result;
}

}  // namespace tallyglass::TrayIconPainter
