#include "shell/TrayIconPainter.h"

#include "ui/Fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace tallyglass::TrayIconPainter {
namespace {

const QColor discColor(22, 24, 32, 235);
const QColor trackColor(255, 255, 255, 56);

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
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(trackColor, stroke, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(ring);

    const QColor color = face.ringColor();
    if (!face.remainingPercent) {
        painter.setPen(QPen(color, stroke));
        painter.drawEllipse(ring);
    } else {
        // Clockwise from twelve o'clock; even 0 % left shows a sliver, so a critical
        // icon never reads as the neutral one.
        const int percent = std::clamp(*face.remainingPercent, 0, 100);
        const int span = percent >= 100 ? 360 * 16 : -std::max(percent * 360 * 16 / 100, 8 * 16);
        painter.setPen(QPen(color, stroke, Qt::SolidLine, percent >= 100 ? Qt::FlatCap : Qt::RoundCap));
        if (percent >= 100) {
            painter.drawEllipse(ring);
        } else {
            painter.drawArc(ring, 90 * 16, span);
        }
    }

    if (size >= 20) {
        const qreal inner = size - 2 * stroke - 2;
        if (face.remainingPercent) {
            const QString text = face.text();
            painter.setFont(fittingFont(text, size * 0.5, inner * 0.92, inner * 0.6));
            painter.setPen(Qt::white);
            painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, text);
        } else {
            painter.setPen(QPen(QColor(225, 228, 235), std::max(1.5, size / 12.0), Qt::SolidLine, Qt::RoundCap));
            const qreal half = inner * 0.28;
            painter.drawLine(QPointF(size / 2.0 - half, size / 2.0), QPointF(size / 2.0 + half, size / 2.0));
        }
    } else if (!face.remainingPercent) {
        painter.setPen(QPen(QColor(225, 228, 235), 1.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(size * 0.32, size / 2.0), QPointF(size * 0.68, size / 2.0));
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        const qreal dot = size * 0.22;
        painter.drawEllipse(QPointF(size / 2.0, size / 2.0), dot, dot);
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
