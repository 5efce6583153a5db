#include "shell/TrayIconFace.h"
#include "shell/TrayIconPainter.h"
#include "ui/theme/Semantic.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tallyglass {
namespace {

QuotaWindow window(std::string label, std::optional<double> usedFraction) {
    QuotaWindow w;
    w.label = std::move(label);
    w.usedFraction = usedFraction;
    return w;
}

double shareOf(const QImage& image, const QColor& color);
bool hueOf(const QColor& pixel, const QColor& color);

std::map<ProviderID, ProviderStatus> statusesWith(std::map<ProviderID, std::vector<QuotaWindow>> windows) {
    std::map<ProviderID, ProviderStatus> statuses;
    for (const ProviderID id : allProviderIDs) statuses[id] = {};
    for (auto& [id, list] : windows) {
        ProviderSnapshot snapshot;
        snapshot.provider = id;
        snapshot.windows = std::move(list);
        statuses[id].snapshot = std::move(snapshot);
    }
    return statuses;
}

TEST(TrayIconFace, ShowsTheShareLeftOfTheMostPressingWindowInItsTone) {
    struct Case {
        const char* name;
        std::map<ProviderID, std::vector<QuotaWindow>> windows;
        std::optional<int> percent;
        WindowTone tone;
    };
    const Case cases[] = {
        {"nothing measured", {}, std::nullopt, WindowTone::muted},
        {"only unmeasured windows",
         {{ProviderID::cursor, {window("Usage", std::nullopt)}}},
         std::nullopt,
         WindowTone::muted},
        {"plenty left", {{ProviderID::claude, {window("Weekly", 0.1)}}}, 90, WindowTone::accent},
        {"half used is a warning", {{ProviderID::claude, {window("Weekly", 0.5)}}}, 50, WindowTone::warning},
        {"0.8 used is critical", {{ProviderID::openai, {window("5 h", 0.8)}}}, 20, WindowTone::critical},
        {"overdrawn shows 0", {{ProviderID::copilot, {window("Premium", 1.3)}}}, 0, WindowTone::critical},
        {"the most used window across services wins",
         {{ProviderID::claude, {window("Weekly", 0.2), window("Session", 0.3)}},
          {ProviderID::cursor, {window("Usage", 0.83)}}},
         17,
         WindowTone::critical},
    };
    for (const Case& c : cases) {
        const TrayIconFace face = TrayIconFace::forStatuses(statusesWith(c.windows));
        EXPECT_EQ(face.remainingPercent, c.percent) << c.name;
        if (c.percent) {
            EXPECT_EQ(face.tone, c.tone) << c.name;
        }
        EXPECT_EQ(face.text(), c.percent ? QString::number(*c.percent) : QString()) << c.name;
    }
}

// Every service failing is its own face: nothing measured, but not the neutral dash of
// "nothing yet".
TEST(TrayIconFace, EveryServiceFailingShowsTheFailingFace) {
    std::map<ProviderID, ProviderStatus> statuses = statusesWith({});
    EXPECT_EQ(TrayIconFace::forStatuses(statuses), TrayIconFace{});
    for (const ProviderID id : allProviderIDs) statuses[id].error = "Can't reach the service.";
    statuses[ProviderID::copilot] = {.notSetUp = true};
    const TrayIconFace failing = TrayIconFace::forStatuses(statuses);
    EXPECT_TRUE(failing.failing);
    EXPECT_FALSE(failing.remainingPercent);
    EXPECT_EQ(failing.text(), "!");
    EXPECT_EQ(failing.ringColor(), Semantic::warning());
    EXPECT_NE(failing, TrayIconFace{});

    // Stale figures still show as figures.
    statuses[ProviderID::claude].snapshot =
        statusesWith({{ProviderID::claude, {window("Weekly", 0.4)}}}).at(ProviderID::claude).snapshot;
    EXPECT_EQ(TrayIconFace::forStatuses(statuses).remainingPercent, 60);

    // Drawn at every size: a full amber ring and the white mark inside.
    for (const int size : TrayIconPainter::sizes) {
        const QImage image = TrayIconPainter::paint(failing, size);
        const int edge = int(std::max(2.0, size / 9.0) / 2 + 0.5);
        for (const QPoint p : {QPoint(edge, size / 2), QPoint(size - 1 - edge, size / 2),
                               QPoint(size / 2, size - 1 - edge), QPoint(size / 2, edge)}) {
            EXPECT_TRUE(hueOf(image.pixelColor(p), Semantic::warning())) << size;
        }
        EXPECT_GT(shareOf(image, Qt::white), 0.015) << size;
    }
}

TEST(TrayIconFace, RingColoursFollowTheToneAndTheNeutralFaceIsGrey) {
    const QColor neutral = TrayIconFace{}.ringColor();
    EXPECT_LT(neutral.hslSaturationF(), 0.15);  // a grey, not a status colour
    EXPECT_EQ((TrayIconFace{20, WindowTone::critical}.ringColor()), Semantic::critical());
    EXPECT_EQ((TrayIconFace{40, WindowTone::warning}.ringColor()), Semantic::warning());
    const QColor accent = TrayIconFace{90, WindowTone::accent}.ringColor();
    EXPECT_NE(accent, neutral);
    // Mid-light: neither vanishes on a white nor on a black panel.
    EXPECT_GT(accent.lightnessF(), 0.35);
    EXPECT_LT(accent.lightnessF(), 0.8);
}

// The share of pixels of `image` close to `color`.
double shareOf(const QImage& image, const QColor& color) {
    int close = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 200 && std::abs(pixel.red() - color.red()) < 30 &&
                std::abs(pixel.green() - color.green()) < 30 && std::abs(pixel.blue() - color.blue()) < 30) {
                ++close;
            }
        }
    }
    return double(close) / (image.width() * image.height());
}

TEST(TrayIconPainter, DrawsEverySizeWithTheRingColourAndLegibleDigits) {
    const TrayIconFace faces[] = {{17, WindowTone::critical}, {45, WindowTone::warning}, {100, WindowTone::accent}, {}};
    for (const TrayIconFace& face : faces) {
        for (const int size : TrayIconPainter::sizes) {
            const QImage image = TrayIconPainter::paint(face, size);
            ASSERT_EQ(image.size(), QSize(size, size));
            // Round: the corners stay clear, the centre is covered.
            EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << size;
            EXPECT_GT(image.pixelColor(size / 2, size / 2).alpha(), 200) << size;
            // The ring shows its colour in proportion to the share left (the full ring for
            // 100 %, a sliver at least otherwise).
            const double coloured = shareOf(image, face.ringColor());
            if (face.remainingPercent == 100) {
                EXPECT_GT(coloured, 0.12) << size;
            } else {
                EXPECT_GT(coloured, 0.01) << size << " " << face.text().toStdString();
            }
        }
        // From 22 pixels up, the digits (white) are drawn; at 16 there is no room for two.
        if (face.remainingPercent) {
            EXPECT_GT(shareOf(TrayIconPainter::paint(face, 22), Qt::white), 0.03) << face.text().toStdString();
            EXPECT_EQ(shareOf(TrayIconPainter::paint(face, 16), Qt::white), 0.0);
        }
    }
    EXPECT_EQ(TrayIconPainter::icon({}).availableSizes().size(), TrayIconPainter::sizes.size());
}

// Whether `pixel` is an opaque shade of `color`'s hue (a dimmed track still counts).
bool hueOf(const QColor& pixel, const QColor& color) {
    return pixel.alpha() > 200 && pixel.hsvSaturation() > 80 && std::abs(pixel.hsvHue() - color.hsvHue()) < 20;
}

TEST(TrayIconPainter, NothingLeftStillShowsAFullCriticalRingAndTheFigure) {
    for (const int percent : {0, 1}) {
        const TrayIconFace face{percent, WindowTone::critical};
        for (const int size : {16, 22, 32}) {
            const QImage image = TrayIconPainter::paint(face, size);
            // The track goes all the way round: left, right and bottom of the ring, not
            // only the sliver at twelve o'clock.
            // The middle of the ring's line (the painter's stroke is size / 9, at least 2).
            const int edge = int(std::max(2.0, size / 9.0) / 2 + 0.5);
            for (const QPoint p :
                 {QPoint(edge, size / 2), QPoint(size - 1 - edge, size / 2), QPoint(size / 2, size - 1 - edge)}) {
                EXPECT_TRUE(hueOf(image.pixelColor(p), Semantic::critical())) << percent << "% at " << size;
            }
            // A single figure is drawn at every size, 16 pixels included.
            EXPECT_GT(shareOf(image, Qt::white), 0.02) << percent << "% at " << size;
        }
    }
    // No data: a grey track and a short dash, no colour and no bar across the disc.
    const QImage neutral = TrayIconPainter::paint({}, 32);
    for (int x = 0; x < 32; ++x) {
        const QColor pixel = neutral.pixelColor(x, 16);
        EXPECT_LT(
            std::max({pixel.red(), pixel.green(), pixel.blue()}) - std::min({pixel.red(), pixel.green(), pixel.blue()}),
            24)
            << x;
    }
    // The dash leaves the disc dark a quarter of the way in from either side.
    EXPECT_LT(neutral.pixelColor(8, 16).lightness(), 80);
    EXPECT_LT(neutral.pixelColor(23, 16).lightness(), 80);
    EXPECT_GT(neutral.pixelColor(16, 16).lightness(), 150);

    // For eyeballing: every face at every size, pixels enlarged four times, on a light and
    // on a dark panel.
    const QString dir = qEnvironmentVariable("TALLYGLASS_RENDER_DIR");
    const TrayIconFace sheetFaces[] = {{17, WindowTone::critical},
                                       {45, WindowTone::warning},
                                       {100, WindowTone::accent},
                                       {0, WindowTone::critical},
                                       {1, WindowTone::critical},
                                       {},
                                       {.remainingPercent = std::nullopt, .failing = true}};
    if (!dir.isEmpty()) {
        QImage sheet(2 * 4 * 420, int(std::size(sheetFaces)) * 110 * 4, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&sheet);
        painter.fillRect(0, 0, sheet.width() / 2, sheet.height(), QColor(240, 240, 240));
        painter.fillRect(sheet.width() / 2, 0, sheet.width() / 2, sheet.height(), QColor(32, 32, 36));
        for (int half = 0; half < 2; ++half) {
            int y = 8;
            for (const TrayIconFace& face : sheetFaces) {
                int x = half * sheet.width() / 2 + 8;
                for (const int size : TrayIconPainter::sizes) {
                    const QImage icon = TrayIconPainter::paint(face, size);
                    painter.drawImage(QRect(x, y, size * 4, size * 4), icon);
                    x += size * 4 + 8;
                }
                y += 96 * 4 + 16;
            }
        }
        painter.end();
        sheet.save(QDir(dir).filePath(QStringLiteral("tray-icons.png")));
    }
}

}  // namespace
}  // namespace tallyglass
