#include "shell/PanelWindow.h"

#include "shell/PanelPlacement.h"
#include "shell/ShellLog.h"
#include "shell/X11WindowState.h"
#include "ui/panel/MenuBarContentView.h"
#include "ui/panel/PanelHeader.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPixmapCache>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace tallyglass {
namespace {

constexpr int focusLossGraceMilliseconds = 400;

// Set on the window once its first paint was reported (the header stays as it is).
constexpr const char* firstPaintReported = "tallyglass.firstPaintReported";

// Qt 6.4's wayland platform draws window decorations only with its GL client buffer
// integration loaded (QWaylandDisplay::supportsWindowDecoration), some 40 MB of Mesa and
// LLVM for a title bar; the panel draws its own there instead (see PanelHeader).
bool drawsOwnTitleBar() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

Qt::WindowFlags flagsFor(PanelWindow::Mode mode) {
    if (mode == PanelWindow::Mode::popup) {
        // Tool: a utility window on X11, which managers keep off the taskbar when it also
        // asks to skip it (see markSkipTaskbar). Not Qt::Popup: that grabs the pointer and
        // keyboard, which the sign-in token field and the actions menu cannot live with.
        return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    }
    if (drawsOwnTitleBar()) return Qt::Window | Qt::FramelessWindowHint;
    return Qt::Window;
}

// Room a title bar and frame take around the ordinary window.
constexpr int windowFrameAllowance = 40;

}  // namespace

PanelWindow::PanelWindow(AppModel& model, QWidget* parent)
    : QWidget(parent, flagsFor(Mode::window)),
      content_(new MenuBarContentView(model, false, this)),
      canPosition_(!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    setWindowTitle(QStringLiteral("tallyglass"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("tallyglass")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window follows the panel's size hint as its card grows and shrinks.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content_);

    content_->header()->setWindowControls(drawsOwnTitleBar());
    connect(content_->header(), &PanelHeader::closeClicked, this, [this] {
        hide();
        emit closeRequested();
    });
    connect(content_, &MenuBarContentView::reportBugRequested, this, &PanelWindow::reportBugRequested);
    connect(content_, &MenuBarContentView::quitRequested, this, &PanelWindow::quitRequested);

    auto* quit = new QAction(this);
    quit->setShortcut(QKeySequence::Quit);
    quit->setShortcutContext(Qt::WindowShortcut);
    connect(quit, &QAction::triggered, this, &PanelWindow::quitRequested);
    addAction(quit);
}

PanelWindow::~PanelWindow() = default;

void PanelWindow::setMode(Mode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    const bool wasVisible = isVisible();
    setWindowFlags(flagsFor(mode));  // hides the window
    content_->header()->setWindowControls(mode == Mode::window && drawsOwnTitleBar());
    if (wasVisible && mode == Mode::window) show();
}

void PanelWindow::present(QRect icon, QPoint cursor) {
    const Anchor anchor{icon, cursor};
    if (mode_ == Mode::popup) lastTrayAnchor_ = anchor;
    open(anchor);
}

void PanelWindow::presentAgain() { open(lastTrayAnchor_); }

void PanelWindow::open(std::optional<Anchor> anchor) {
    const bool reopening = !isVisible();
    anchor_ = anchor;
    QScreen* screen = mode_ == Mode::popup ? screenForAnchor() : this->screen();
    if (screen != nullptr) {
        const int frame = mode_ == Mode::popup ? PanelPlacement::gap : windowFrameAllowance;
        content_->setAvailableHeight(screen->availableGeometry().height() - frame);
    }
    if (reopening) content_->scrollToTop();
    if (QLayout* layout = this->layout()) layout->activate();
    if (mode_ == Mode::popup && canPosition_ && screen != nullptr) move(openingPosition(*screen));
    if (mode_ == Mode::popup && reopening) markSkipTaskbar();
    show();
    raise();
    activateWindow();
}

QScreen* PanelWindow::screenForAnchor() const {
    QScreen* screen = nullptr;
    if (anchor_) {
        screen = QGuiApplication::screenAt(anchor_->icon.isEmpty() ? anchor_->cursor : anchor_->icon.center());
    } else if (lastPosition_) {
        screen = QGuiApplication::screenAt(*lastPosition_);
    }
    return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

QPoint PanelWindow::openingPosition(const QScreen& screen) const {
    const QRect available = screen.availableGeometry();
    if (anchor_) return PanelPlacement::place(size(), anchor_->icon, anchor_->cursor, available);
    if (lastPosition_) return PanelPlacement::keep(size(), *lastPosition_, available);
    return PanelPlacement::place(size(), PanelPlacement::trayCorner(screen.geometry(), available), {}, available);
}

void PanelWindow::keepInPlace() {
    if (!canPosition_) return;
    QScreen* screen = this->screen();
    if (screen == nullptr) screen = screenForAnchor();
    if (screen == nullptr) return;
    move(PanelPlacement::keep(size(), pos(), screen->availableGeometry()));
}

void PanelWindow::markSkipTaskbar() {
    // The platform window must exist to carry the state; create() makes it without showing.
    create();
    if (QWindow* window = windowHandle()) X11WindowState::skipTaskbarAndPager(*window);
}

void PanelWindow::dismiss() { hide(); }

void PanelWindow::hideEvent(QHideEvent* event) {
    if (mode_ == Mode::popup && canPosition_) lastPosition_ = pos();
    QWidget::hideEvent(event);
    // Once the hide is through (not inside it: the platform window is still in use here).
    QTimer::singleShot(0, this, &PanelWindow::releaseWhileHidden);
}

void PanelWindow::releaseWhileHidden() {
    // A closed panel keeps no pixels: its platform window goes, and with it the backing
    // store (the panel's size in device pixels, in shared memory on X11) and the pictures
    // cached for drawing it. Opening it again makes them anew in a few milliseconds. A
    // minimised window counts as visible and keeps them.
    if (isVisible() || windowHandle() == nullptr) return;
    destroy();
    QPixmapCache::clear();
    emit buffersReleased();
}

bool PanelWindow::justDismissedByFocusLoss() const {
    return dismissedByFocusLoss_.isValid() && dismissedByFocusLoss_.elapsed() < focusLossGraceMilliseconds;
}

bool PanelWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate && mode_ == Mode::popup && isVisible()) {
        dismissedByFocusLoss_.start();
        hide();
    }
    if (event->type() == QEvent::Paint && shellLog().isDebugEnabled() && !property(firstPaintReported).toBool()) {
        setProperty(firstPaintReported, true);
        // Reported once the event loop is back, so the line means the whole panel (its
        // children paint after this window) has been painted and flushed: how long a
        // launch takes to show figures is measured up to this line.
        QTimer::singleShot(0, this, [] { qCDebug(shellLog) << "panel first painted"; });
    }
    return QWidget::event(event);
}

void PanelWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && mode_ == Mode::popup) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PanelWindow::closeEvent(QCloseEvent* event) {
    if (mode_ == Mode::window && event->spontaneous()) emit closeRequested();
    QWidget::closeEvent(event);
}

void PanelWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A panel that grew must not run off the screen.
    if (mode_ == Mode::popup && isVisible()) keepInPlace();
}

}  // namespace tallyglass
