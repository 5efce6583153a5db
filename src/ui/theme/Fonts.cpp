#include "ui/theme/Fonts.h"

#include "ui/UiLog.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QResource>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

// Resources of a static library are registered by name, outside any namespace.
static void initFontResources() { Q_INIT_RESOURCE(ui_fonts); }

namespace tallyglass::Fonts {

namespace {

bool loaded = false;

void setSize(QFont& font, qreal pixelSize) {
    const qreal rounded = std::round(pixelSize);
    // NaN, zero and negative sizes draw at 1 px instead of leaving Qt's default size.
    font.setPixelSize(rounded >= 1 ? static_cast<int>(std::min<qreal>(rounded, 4096)) : 1);
}

// Judged by the glyphs drawn: QFontInfo::fixedPitch() is false for some monospace fonts
// (Noto Sans Mono, fontconfig's "monospace" on Debian), whose spacing it does not see.
bool drawsFixedPitch(const QFont& font) {
    const QFontMetricsF metrics(font);
    return metrics.horizontalAdvance(QLatin1Char('i')) == metrics.horizontalAdvance(QLatin1Char('M'));
}

}  // namespace

void ensureLoaded() {
    static bool attempted = false;
    // The font database needs a GUI application object; without one try again later.
    const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (attempted || !gui) return;
    attempted = true;
    initFontResources();
    static const char* const files[] = {
        ":/fonts/Inter-Regular.otf",       ":/fonts/Inter-Medium.otf",          ":/fonts/Inter-SemiBold.otf",
        ":/fonts/Inter-Bold.otf",          ":/fonts/MaterialIcons-Regular.ttf", ":/fonts/InterTabular-Regular.otf",
        ":/fonts/InterTabular-Medium.otf", ":/fonts/InterTabular-SemiBold.otf", ":/fonts/InterTabular-Bold.otf",
    };
    bool all = true;
    for (const char* file : files) {
        // The resource is stored uncompressed, so its bytes can be handed over in place; a
        // file read would copy each font onto the heap for the life of the program.
        const QResource resource(QString::fromLatin1(file));
        const QByteArray data =
            resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression
                ? QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size()))
                : QByteArray();
        const int added = data.isEmpty() ? QFontDatabase::addApplicationFont(QString::fromLatin1(file))
                                         : QFontDatabase::addApplicationFontFromData(data);
        if (added < 0) {
            qCWarning(uiLog, "Could not load the embedded font %s", file);
            all = false;
        }
    }
    loaded = all;
}

bool isLoaded() {
    ensureLoaded();
    return loaded;
}

QFont inter(qreal pixelSize, QFont::Weight weight) {
    ensureLoaded();
    QFont font(QString::fromLatin1(interFamily));
    font.setWeight(weight);
    font.setStyleHint(QFont::SansSerif);
    setSize(font, pixelSize);
    return font;
}

QFont withTabularFigures(QFont font) {
    ensureLoaded();
    if (font.family() == QLatin1String(interFamily)) font.setFamily(QString::fromLatin1(tabularFamily));
    return font;
}

QFont symbols(qreal pixelSize) {
    ensureLoaded();
    QFont font(QString::fromLatin1(symbolFamily));
    font.setWeight(QFont::Normal);
    font.setStyleStrategy(QFont::NoFontMerging);
    setSize(font, pixelSize);
    return font;
}

QFont monospaced(qreal pixelSize, QFont::Weight weight) {
    ensureLoaded();
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (!drawsFixedPitch(font)) {
        // Platforms without a theme (offscreen) name no fixed font: fontconfig's monospace.
        font = QFont(QStringLiteral("monospace"));
        font.setStyleHint(QFont::TypeWriter);
    }
    if (!drawsFixedPitch(font)) font = QFont(QString::fromLatin1(interFamily));
    font.setWeight(weight);
    setSize(font, pixelSize);
    return font;
}

}  // namespace tallyglass::Fonts
