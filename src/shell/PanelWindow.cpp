#include "shell/PanelWindow.h"

#include "shell/PanelPlacement.h"
#include "shell/ShellLog.h"
#include "ui/MenuBarContentView.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace tallyglass {
namespace {

constexpr int focusLossGraceMilliseconds = 400;

// Set on the window once its first paint was reported (the header stays as it is).
constexpr const char* firstPaintReported = "tallyglass.firstPaintReported";

Qt::WindowFlags flagsFor(PanelWindow::Mode mode) {
    if (mode == PanelWindow::Mode::popup) {
        return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    }
    return Qt::Window;
}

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
    if (wasVisible && mode == Mode::window) show();
}

void PanelWindow::present(QRect icon, QPoint cursor) {
    icon_ = icon;
    cursor_ = cursor;
    if (QLayout* layout = this->layout()) layout->activate();
    if (mode_ == Mode::popup) place();
    show();
    raise();
    activateWindow();
}

void PanelWindow::dismiss() { hide(); }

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
    if (mode_ == Mode::popup && isVisible()) place();
}

void PanelWindow::place() {
    if (!canPosition_) return;
    const QPoint anchor = icon_.isEmpty() ? cursor_ : icon_.center();
    QScreen* screen = QGuiApplication::screenAt(anchor);
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    move(PanelPlacement::place(size(), icon_, cursor_, screen->availableGeometry()));
}

}  // namespace tallyglass
