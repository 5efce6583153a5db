#include "tools/PreviewRenderer.h"

#include "app/AppModel.h"
#include "app/cli/CommandLineOptions.h"
#include "app/store/SettingsStore.h"
#include "auth/CookieStore.h"
#include "tools/PreviewSnapshots.h"
#include "ui/panel/MenuBarContentView.h"
#include "ui/theme/Fonts.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QLayout>
#include <QSaveFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace tallyglass::PreviewRenderer {
namespace {

constexpr qreal scale = 2;

// The directory as an absolute, tidy path: relative to the working directory, without
// "." segments or a trailing slash, as the summary line prints it.
std::filesystem::path outputDirectory(const std::string& argument) {
    std::error_code ignored;
    const std::filesystem::path given = argument.empty() ? std::filesystem::path(".") : std::filesystem::path(argument);
    std::filesystem::path path = std::filesystem::absolute(given, ignored).lexically_normal();
    if (!path.has_filename() && path.has_parent_path() && path != path.root_path()) path = path.parent_path();
    return path;
}

// The panel at its full static height, 400 points wide, drawn at twice the resolution.
// A null image when there is nothing to draw.
QImage panelImage(AppModel& model) {
    MenuBarContentView view(model, /*usesStaticLayout*/ true);
    view.ensurePolished();
    if (QLayout* layout = view.layout()) layout->activate();
    QSize size = view.sizeHint();
    size.setWidth(MenuBarContentView::width);
    if (size.height() <= 0) size.setHeight(view.minimumSizeHint().height());
    size.setHeight(std::max(size.height(), 1));
    view.resize(size);
    if (QLayout* layout = view.layout()) layout->activate();
    // Deliver what the view queued for itself while being built (layout requests).
    QCoreApplication::sendPostedEvents();

    QImage image(view.size() * scale, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    view.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// Draws the model's panel into one PNG file; false when it could not be produced or
// written (only a write failure has something to tell the user).
bool render(AppModel& model, const std::filesystem::path& file) {
    const QImage image = panelImage(model);
    if (image.isNull()) return false;

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return false;

    // Written beside the target and renamed over it: an existing file is replaced whole,
    // never left half-written.
    QSaveFile out(QString::fromStdString(file.string()));
    const bool written = out.open(QIODevice::WriteOnly) && out.write(png) == png.size() && out.commit();
    if (!written) {
        std::cerr << "could not write " << file.filename().string() << ": " << out.errorString().toStdString() << '\n';
        return false;
    }
    return true;
}

}  // namespace

std::optional<int> runIfRequested(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + std::max(argc, 0));
    const std::optional<CommandLineOptions::Preview> request = CommandLineOptions::preview(arguments);
    if (!request) return std::nullopt;

    const std::filesystem::path directory = outputDirectory(request->outputDirectory);
    {
        // A directory that cannot be created shows up below, as one failed write per file.
        std::error_code ignored;
        std::filesystem::create_directories(directory, ignored);
    }
    const std::vector<AppTheme>& themes = request->themes;
    const std::vector<ProviderID>& services = request->providers;

    // No display needed, and the same pixels on every desktop: the offscreen platform and
    // the compiled-in fonts. Qt is given only the program name, so none of our arguments
    // can be taken for one of its own (-style, -platform, ...).
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    Fonts::ensureLoaded();

    SettingsStore settings(SettingsStore::defaultFile());
    std::vector<ProviderSnapshot> snapshots;
    if (const std::optional<std::string>& file = request->snapshotFile) {
        try {
            snapshots = PreviewSnapshots::fromFile(*file);
        } catch (const PreviewSnapshots::LoadError& error) {
            std::cerr << "Could not load preview snapshots: " << error.what() << '\n';
            return 1;
        }
    } else {
        snapshots = PreviewSnapshots::fromCache(settings);
    }

    // A preview model shows exactly these snapshots and never saves the theme it is given;
    // it refreshes nothing, so it needs no adapters. Nor does it read a stored session: its
    // cookie store is an empty one of its own, so the user's cookies.txt is never opened.
    const QTemporaryDir empty;
    if (!empty.isValid()) {
        std::cerr << "Could not make a temporary folder: " << empty.errorString().toStdString() << '\n';
        return 1;
    }
    CookieStore noSessions(std::filesystem::path(empty.path().toStdString()) / "cookies.txt", nullptr);
    AppModel model(std::move(snapshots), settings, noSessions, ProviderTable{});
    int written = 0;
    int attempted = 0;
    for (const AppTheme theme : themes) {
        for (const ProviderID service : services) {
            if (model.theme() != theme) model.setTheme(theme);
            if (model.selectedTab() != service) model.setSelectedTab(service);
            const std::string name = std::string(rawValue(theme)) + "-" + std::string(rawValue(service)) + ".png";
            ++attempted;
            if (render(model, directory / name)) ++written;
        }
    }
    std::cout << "rendered " << written << " previews into " << directory.string() << '\n' << std::flush;
    // Scripts that render previews must be able to tell a run that lost files.
    return written == attempted ? 0 : 1;
}

}  // namespace tallyglass::PreviewRenderer
