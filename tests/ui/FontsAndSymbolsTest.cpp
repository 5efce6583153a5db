/*
 * Checks that text and symbols resolve to the bundled fonts: Inter in four weights and the
 * Material Icons symbol font, with no system font available. Every symbol name the panel uses must
 * map to a single glyph of its own that the symbol font holds, and unknown or empty names must get
 * the fallback glyph. A specimen widget rendered offscreen at scale 2 must show ink in its text
 * and symbol areas, as counted by inkedPixels. Tabular figures are checked by drawing text through
 * QuotaCardTabular and PanelText and comparing the result, pixel for pixel and by advance, with
 * the same text passed through throughTabularCodePoints.
 */
#include "RenderHarness.h"
#include "ui/controls/PanelText.h"
#include "ui/panel/ProviderRailText.h"
#include "ui/quota/QuotaCardTabular.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/ThemeTokens.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

namespace tallyglass {
namespace {

// Every system-symbol name that a record or a view of the panel uses.
constexpr std::string_view usedSymbolNames[] = {
    "sparkle",
    "chevron.left.forwardslash.chevron.right",
    "cursorarrow.rays",
    "bubble.left.and.bubble.right",
    "paintpalette",
    "arrow.clockwise",
    "ellipsis",
    "clock.badge.exclamationmark",
    "exclamationmark.triangle.fill",
    "chart.line.uptrend.xyaxis",
    "arrow.up.right",
    "chart.bar.xaxis",
    "minus",
    "xmark",
    "bubble.left",
    "crown",
    "star",
    "network",
    "sparkles",
    "sparkles.square.filled.on.square",
    "square.and.pencil",
    "magnifyingglass",
    "waveform",
    "rectangle.on.rectangle",
    "photo",
    "terminal",
    "folder",
    "bubble.left.and.text.bubble.right",
    "puzzlepiece.extension",
    "macwindow",
    "flask",
    "icloud",
};

// The test program hides the system's fonts, so whatever resolves here was compiled in.
TEST(Fonts, TheCompiledInFontsResolveWithoutAnySystemFont) {
    // Asserted so the family checks below never run against an unloaded set.
    ASSERT_TRUE(Fonts::isLoaded());
    const QStringList families = QFontDatabase::families();
    EXPECT_TRUE(families.contains(QStringLiteral("Inter")));
    EXPECT_TRUE(families.contains(QStringLiteral("Material Icons")));
    // A common system family being absent shows that the system fonts really are hidden.
    EXPECT_FALSE(families.contains(QStringLiteral("DejaVu Sans")));  // really no system fonts

    // Pairs each requested weight with the style name the bundled face must report for it.
    struct Row {
        QFont::Weight weight;
        const char* style;
    };
    for (const Row& row : {Row{QFont::Normal, "Regular"}, Row{QFont::Medium, "Medium"},
                           Row{QFont::DemiBold, "Semi Bold"}, Row{QFont::Bold, "Bold"}}) {
        // QFontInfo reports the face actually matched, so a wrong style or size shows here instead
        // of being masked by the request.
        const QFontInfo info(Fonts::inter(13, row.weight));
        EXPECT_EQ(info.family(), QStringLiteral("Inter"));
        EXPECT_EQ(info.styleName(), QString::fromLatin1(row.style));
        EXPECT_EQ(info.weight(), row.weight);
        EXPECT_EQ(info.pixelSize(), 13);
    }
    const QFontInfo symbols(Fonts::symbols(22));
    EXPECT_EQ(symbols.family(), QStringLiteral("Material Icons"));
    EXPECT_EQ(symbols.pixelSize(), 22);
}

TEST(Symbols, EveryNameInUseHasItsOwnGlyphInTheSymbolFont) {
    const QFontMetricsF metrics(Fonts::symbols(16));
    for (std::string_view name : usedSymbolNames) {
        SCOPED_TRACE(std::string(name));
        const QString glyph = symbolGlyph(name);
        EXPECT_TRUE(hasSymbol(name));
        // One UTF-16 unit per glyph, which also makes glyph.at(0) below valid.
        ASSERT_EQ(glyph.size(), 1);
        EXPECT_NE(glyph, fallbackSymbolGlyph());
        // inFontUcs4 shows that the symbol font itself has the code point, not a substitute font.
        EXPECT_TRUE(metrics.inFontUcs4(glyph.at(0).unicode()));
    }
    EXPECT_FALSE(hasSymbol("no.such.symbol"));
    EXPECT_EQ(symbolGlyph("no.such.symbol"), fallbackSymbolGlyph());
    // An empty name is treated like any unknown one.
    EXPECT_EQ(symbolGlyph(""), fallbackSymbolGlyph());
    // The fallback must itself be drawable in the symbol font.
    EXPECT_TRUE(metrics.inFontUcs4(fallbackSymbolGlyph().at(0).unicode()));
}

// A sample of the panel's type and every symbol, on the ultraviolet background.
class Specimen : public QWidget {
public:
    // 360 by 150 points, which at scale 2 is the 720 by 300 image the test expects.
    QSize sizeHint() const override { return {360, 150}; }

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeTokens t = tokens(AppTheme::ultraviolet);
        QPainter p(this);
        p.fillRect(rect(), t.bg);
        p.setPen(t.ink);
        // Four text baselines 20 points apart from y 20, then the symbols start 6 points below the
        // last.
        int y = 20;
        for (QFont::Weight weight : {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold}) {
            p.setFont(Fonts::inter(13, weight));
            p.drawText(10, y, QStringLiteral("Tallyglass 0123456789 — 42% left · 3h 0m"));
            y += 20;
        }
        p.setPen(t.accentText);
        p.setFont(Fonts::symbols(18));
        int x = 10;
        y += 6;
        for (std::string_view name : usedSymbolNames) {
            p.drawText(x, y, symbolGlyph(name));
            // Glyphs sit 22 points apart and wrap once x passes the width minus 22. At 360 wide
            // that gives 15 per row, so the 32 names take rows of 15, 15 and 2.
            x += 22;
            if (x > width() - 22) x = 10, y += 24;
        }
    }
};

// Ink-coloured pixels in a rectangle of a render at device pixel ratio `dpr`.
int inkedPixels(const QImage& image, QRect area, QRgb background) {
    int count = 0;
    // area is in logical points and is scaled to image pixels by the render's ratio.
    const qreal dpr = image.devicePixelRatio();
    for (int y = int(area.top() * dpr); y < int(area.bottom() * dpr); ++y) {
        for (int x = int(area.left() * dpr); x < int(area.right() * dpr); ++x) {
            // Any pixel that differs from background at all counts, antialiased edges included.
            if (image.pixel(x, y) != background) ++count;
        }
    }
    return count;
}

TEST(Fonts, TextAndSymbolsDrawVisibly) {
    Specimen specimen;
    const QImage image = test::renderWidget(specimen, 360);
    test::keepRender(image, QStringLiteral("fonts-and-symbols"));
    ASSERT_EQ(image.size(), QSize(720, 300));
    const QRgb bg = tokens(AppTheme::ultraviolet).bg.rgb();
    // Both rectangles are in points; requiring 2000 inked device pixels in each rules out an empty
    // or near-empty drawing.
    EXPECT_GT(inkedPixels(image, {10, 5, 300, 75}, bg), 2000);   // four lines of text
    EXPECT_GT(inkedPixels(image, {10, 90, 340, 55}, bg), 2000);  // the symbol rows

    // Weights really differ, and a glyph is not the fallback's shape.
    EXPECT_GT(QFontMetricsF(Fonts::inter(13, QFont::Bold)).horizontalAdvance("Tallyglass"),
              QFontMetricsF(Fonts::inter(13)).horizontalAdvance("Tallyglass"));
    const auto drawn = [](const QString& glyph) {
        // Each glyph is drawn into an identical transparent square, so the image comparison sees
        // only the glyph shapes.
        QImage one(32, 32, QImage::Format_ARGB32_Premultiplied);
        one.fill(Qt::transparent);
        QPainter p(&one);
        p.setFont(Fonts::symbols(24));
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, glyph);
        return one;
    };
    const QImage terminal = drawn(symbolGlyph("terminal"));
    EXPECT_NE(terminal, drawn(fallbackSymbolGlyph()));
    // Zero is the transparent background here, so this counts the glyph's own pixels.
    EXPECT_GT(inkedPixels(terminal, terminal.rect(), 0), 50);
}

// Inter also reaches its tabular figures (and the figure punctuation) through private-use
// code points: the very glyphs its "tnum" feature picks, with their own spacing. Text in
// those is the font's own tabular setting, to compare the panel's figures with.
QString throughTabularCodePoints(const QString& text) {
    QString out;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            // Digits map to ten consecutive private-use code points in digit order, and comma and
            // period each have their own; every other character passes through unchanged.
            out += QChar(char16_t(0xE071 + (c.unicode() - u'0')));
        } else if (c == u',') {
            out += QChar(char16_t(0xE093));
        } else if (c == u'.') {
            out += QChar(char16_t(0xE094));
        } else {
            out += c;
        }
    }
    return out;
}

QImage drawnWith(const std::function<void(QPainter&)>& draw) {
    // Each call gets a fresh transparent canvas and a white pen, so two drawings compare equal
    // only if they lay down the same pixels.
    QImage image(240, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    draw(painter);
    return image;
}

// A "1" is as wide as every other digit, and a figure's neighbours sit exactly where the
// font's own tabular setting puts them: no gap opened up around a narrow digit.
TEST(Fonts, TabularFiguresAreTheFontsOwn) {
    // The rail's headline font, one of the three fonts the figures are checked in.
    const QFont rail = ProviderRailText::headlineFont(QStringLiteral("1%"));
    const QFont fonts[] = {Fonts::inter(13, QFont::Medium), Fonts::inter(11), rail};
    const QString texts[] = {QStringLiteral("12% used"), QStringLiteral("1% left"), QStringLiteral("$11.11"),
                             QStringLiteral("12.3 credits"), QStringLiteral("Resets in 1h 11m")};
    for (const QFont& font : fonts) {
        SCOPED_TRACE(font.toString().toStdString());
        const QFontMetricsF tabular(Fonts::withTabularFigures(font));
        const QFontMetricsF own(font);
        for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
            // U+2007 is the figure space, as wide as a tabular digit, so every digit under
            // withTabularFigures must match its advance exactly.
            EXPECT_DOUBLE_EQ(tabular.horizontalAdvance(QChar(digit)), own.horizontalAdvance(QChar(0x2007)))
                << char(digit);
        }
        for (const QString& text : texts) {
            SCOPED_TRACE(text.toStdString());
            // Both drawings put the baseline at (4, 28), so any difference in glyph choice or
            // spacing changes pixels.
            const QImage drawn = drawnWith([&](QPainter& p) { QuotaCardTabular::draw(p, {4, 28}, font, text); });
            const QImage expected = drawnWith([&](QPainter& p) {
                p.setFont(font);
                p.drawText(QPointF(4, 28), throughTabularCodePoints(text));
            });
            // Stops both sides from drawing nothing and so comparing equal.
            EXPECT_GT(inkedPixels(drawn, drawn.rect(), 0), 40);
            EXPECT_EQ(drawn, expected);
            // The advance QuotaCardTabular reports must match too, so callers that lay out around
            // the text get the drawn width.
            EXPECT_DOUBLE_EQ(QuotaCardTabular::advance(font, text),
                             own.horizontalAdvance(throughTabularCodePoints(text)));
        }
    }

    // Text that may wrap takes the same figures.
    const QString amount = QStringLiteral("$11.11 of $20.00");
    PanelText figures(amount, Fonts::inter(12), fixedColour(Qt::white));
    // Once tabular digits are on, the wrapping text must render exactly like the reference text
    // already moved onto the tabular code points.
    figures.setTabularDigits(true);
    PanelText reference(throughTabularCodePoints(amount), Fonts::inter(12), fixedColour(Qt::white));
    EXPECT_EQ(test::renderWidget(figures, 200), test::renderWidget(reference, 200));
}

}  // namespace
}  // namespace tallyglass
