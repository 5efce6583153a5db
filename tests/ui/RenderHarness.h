#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QString>
#include <QWidget>

#include <QThread>

#include <algorithm>

#include "ui/theme/ThemeScope.h"

namespace tallyglass::test {

// Lays `w` out at `width` points wide and as tall as it asks for that width (its
// heightForWidth, else its size hint, else its minimum size), and renders it with its
// children into an image at `dpr` device pixels per point on a transparent background.
// The image has the widget's size after its own constraints (a fixed size wins). Works on
// hidden widgets.
inline QImage renderWidget(QWidget& w, int width, qreal dpr = 2) {
    w.ensurePolished();
    if (QLayout* layout = w.layout()) layout->activate();
    int height = w.hasHeightForWidth() ? w.heightForWidth(width) : -1;
    if (height <= 0) height = w.sizeHint().height();
    if (height <= 0) height = w.minimumSizeHint().height();
    if (height <= 0) height = w.minimumHeight();
    w.resize(width, std::max(height, 1));
    if (QLayout* layout = w.layout()) layout->activate();

    QImage image(w.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    w.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// The panel's base colours (bg under the glass gradient) behind the widgets under test, so
// their translucent fills read as they do on screen.
class PanelBackdrop : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const ThemeTokens& t = ThemeScope::tokensFor(this);
        painter.fillRect(rect(), t.bg);
        QLinearGradient glass(0, 0, 0, height());
        glass.setColorAt(0, t.glass[0]);
        glass.setColorAt(1, t.glass[1]);
        painter.fillRect(rect(), glass);
    }
};

// Writes `image` as PNG, creating the folder; false when it cannot be written.
inline bool savePNG(const QImage& image, const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path, "PNG");
}

// For eyeballing: with TALLYGLASS_RENDER_DIR set, saves `image` there as `name`.png.
inline void keepRender(const QImage& image, const QString& name) {
    const QString dir = qEnvironmentVariable("TALLYGLASS_RENDER_DIR");
    if (!dir.isEmpty()) savePNG(image, QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Runs the event loop until `done()` holds (animations, timers, queued repaints) or the
// timeout passes; returns the last answer. The timeout is a safety net, not a measure.
template <typename Predicate>
bool waitUntil(Predicate done, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

}  // namespace tallyglass::test
