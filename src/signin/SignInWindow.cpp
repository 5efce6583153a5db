/*
 * Builds the sign-in window: a header, a separator line, a browser bar and a QWebEngineView
 * stacked top to bottom, with the page area taking all spare height. The owner hands the view a
 * page through setPage. From then on, the view's urlChanged and loadFinished drive showAddress and
 * updateHistory, which keep the address, lock, security label and back button in step with the
 * page. Popup windows go through becomePopupOf and requestPageSize, and requestPageSize resizes
 * the window around the page area through fitPage. Closing only emits closing() and accepts the
 * event; deleting the window is left to whoever listens.
 */
#include "signin/SignInWindow.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace tallyglass {
namespace {

// A popup without a size of its own, and the least one a page may ask for.
constexpr QSize popupSize(640, 720);
// Also the floor for requestPageSize: a request below it in either direction, such as 300 by 600,
// is ignored.
constexpr QSize popupMinimum(320, 240);
// How far a popup sits from its opener's corner.
constexpr int popupOffset = 48;

// Converts a UTF-8 view to QString with an explicit length, so the view needs no terminating null.
QString qt(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// A padlock drawn here: the fonts of a plain desktop often lack the emoji one.
QPixmap lockPixmap(const QColor& colour, qreal scale) {
    // Drawn in logical units inside a 12 by 14 box; the pixmap has scale times as many device
    // pixels, so at scale 2 it is 24 by 28 and stays sharp.
    QPixmap pixmap(QSize(12, 14) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.6));
    // The shackle: the top half of an ellipse, from 0 to 180 degrees, because Qt counts arc angles
    // in sixteenths of a degree.
    painter.drawArc(QRectF(2.5, 1, 7, 9), 0, 180 * 16);
    // The shackle's legs, from where the arc ends at y 5.5 down into the body.
    painter.drawLine(QPointF(2.5, 5.5), QPointF(2.5, 7));
    painter.drawLine(QPointF(9.5, 5.5), QPointF(9.5, 7));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // The filled body starts at y 6.5 and so overlaps the legs' ends, which leaves no gap between
    // shackle and body.
    painter.drawRoundedRect(QRectF(1, 6.5, 10, 7), 1.5, 1.5);
    return pixmap;
}

}  // namespace

SignInWindow::SignInWindow(ProviderID provider, QWidget* parent) : QWidget(parent) {
    setWindowTitle(qt(displayName(provider)) + QStringLiteral(" \u2014 Sign In"));
    setMinimumSize(760, 560);
    resize(1080, 840);

    auto* header = new QWidget(this);
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Window);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(16, 30, 16, 14);
    headerLayout->setSpacing(4);

    auto* title = new QLabel(QStringLiteral("Sign in to ") + qt(displayName(provider)), header);
    QFont titleFont = title->font();
    titleFont.setPixelSize(13);
    titleFont.setBold(true);
    title->setFont(titleFont);

    auto* hint = new QLabel(QStringLiteral("Sign in, wait for the page to finish loading, then close this "
                                           "window. tallyglass refreshes automatically."),
                            header);
    QFont hintFont = hint->font();
    hintFont.setPixelSize(11);
    hint->setFont(hintFont);
    hint->setWordWrap(true);
    QPalette hintPalette = hint->palette();
    // The hint takes the palette's placeholder colour so it reads as secondary to the bold title.
    hintPalette.setColor(QPalette::WindowText, hintPalette.color(QPalette::PlaceholderText));
    hint->setPalette(hintPalette);
    // At most two lines; a narrower window cuts the rest rather than growing the header.
    hint->setMaximumHeight(2 * hint->fontMetrics().lineSpacing());

    headerLayout->addWidget(title);
    headerLayout->addWidget(hint);

    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Plain);
    separator->setFixedHeight(1);

    browser_ = new QWebEngineView(this);

    auto* bar = new QWidget(this);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 4, 8, 4);
    barLayout->setSpacing(4);
    back_ = new QToolButton(bar);
    back_->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    back_->setToolTip(QStringLiteral("Back (Alt+Left)"));
    back_->setAccessibleName(QStringLiteral("Back"));
    // Disabled until updateHistory finds history to go back to.
    back_->setEnabled(false);
    reload_ = new QToolButton(bar);
    reload_->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    reload_->setToolTip(QStringLiteral("Reload (F5)"));
    reload_->setAccessibleName(QStringLiteral("Reload"));
    lock_ = new QLabel(bar);
    // Drawn once, in the window's text colour and at the pixel ratio the window has when it is
    // built.
    lock_->setPixmap(lockPixmap(palette().color(QPalette::WindowText), devicePixelRatioF()));
    security_ = new QLabel(bar);
    // Read-only: this window goes where the service's pages send it, never elsewhere; the
    // address is there so the user can see whose page asks for their password.
    address_ = new QLineEdit(bar);
    address_->setReadOnly(true);
    address_->setAccessibleName(QStringLiteral("Address"));
    barLayout->addWidget(back_);
    barLayout->addWidget(reload_);
    barLayout->addWidget(lock_);
    barLayout->addWidget(security_);
    barLayout->addWidget(address_, 1);
    // The buttons act on the view directly; the view's own signals then bring the bar up to date.
    connect(back_, &QToolButton::clicked, browser_, &QWebEngineView::back);
    connect(reload_, &QToolButton::clicked, browser_, &QWebEngineView::reload);

    // Window-wide, so they work while the page has the keyboard focus.
    const auto shortcut = [this](const QKeySequence& keys, auto action) {
        auto* item = new QShortcut(keys, this);
        item->setContext(Qt::WindowShortcut);
        connect(item, &QShortcut::activated, this, action);
    };
    shortcut(QKeySequence(Qt::ALT | Qt::Key_Left), [this] { browser_->back(); });
    shortcut(QKeySequence(Qt::Key_F5), [this] { browser_->reload(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_R), [this] { browser_->reload(); });
    // Goes through close(), so closeEvent emits closing() exactly as a close from the title bar
    // does.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_W), [this] { close(); });

    // The address and the back button follow every URL change; history is checked again each time
    // a load finishes.
    connect(browser_, &QWebEngineView::urlChanged, this, [this](const QUrl& url) {
        showAddress(url);
        updateHistory();
    });
    connect(browser_, &QWebEngineView::loadFinished, this, [this] { updateHistory(); });
    // Starts with an empty address, which hides the lock and leaves the security label blank until
    // a page arrives.
    showAddress(QUrl());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(separator);
    layout->addWidget(bar);
    layout->addWidget(browser_, 1);

    // Centres the window on the primary screen's free area; without a primary screen the window
    // keeps the position it was given.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// The address and back button are set from the page at once instead of waiting for its next
// navigation.
void SignInWindow::setPage(QWebEnginePage* page) {
    browser_->setPage(page);
    showAddress(page->url());
    updateHistory();
}

QString SignInWindow::addressText() const { return address_->text(); }

QString SignInWindow::securityText() const { return security_->text(); }

// Reports the back button's enabled state, which updateHistory keeps equal to the page's
// canGoBack.
bool SignInWindow::canGoBack() const { return back_->isEnabled(); }

void SignInWindow::showAddress(const QUrl& url) {
    address_->setText(url.toDisplayString());
    // The cursor goes to the start, so a long address shows its scheme and host rather than its
    // end.
    address_->setCursorPosition(0);
    // The engine refuses a page whose certificate fails, so an https address that loads
    // is a verified one.
    const bool secure = url.scheme() == QLatin1String("https");
    lock_->setVisible(secure);
    // An empty or about: URL gets no label, https shows Secure, and anything else, such as an http
    // address, shows Not secure; the lock is visible only for https.
    if (url.isEmpty() || url.scheme() == QLatin1String("about")) {
        security_->clear();
    } else if (secure) {
        security_->setText(QStringLiteral("Secure"));
    } else {
        security_->setText(QStringLiteral("Not secure"));
    }
    const QString tip = secure ? QStringLiteral("Secure connection: the site's certificate was verified")
                               : QStringLiteral("This page is not encrypted: do not type a password here");
    lock_->setToolTip(tip);
    // The label's tooltip goes with its text, so a blank label has none; the lock's tooltip is
    // always set but only shows while the lock is visible.
    security_->setToolTip(security_->text().isEmpty() ? QString() : tip);
}

// The button is disabled when no page is set as well as when there is nothing to go back to.
void SignInWindow::updateHistory() { back_->setEnabled(browser_->page() && browser_->page()->history()->canGoBack()); }

void SignInWindow::bringToFront() {
    // A minimised window is restored first, then shown, raised and given focus.
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

void SignInWindow::becomePopupOf(const QWidget& opener) {
    // The minimum is lowered before resizing: with the main window's 760 by 560 minimum still in
    // force, the 640 by 720 popup size would be widened to 760.
    setMinimumSize(popupMinimum);
    resize(popupSize);
    // The popup is offset from its opener's top-left corner only when the opener is visible;
    // otherwise it keeps the centred position from the constructor.
    if (opener.isVisible()) move(opener.pos() + QPoint(popupOffset, popupOffset));
    // The window's own title, captured now, is the fallback whenever the page's title is blank or
    // only whitespace.
    const QString ownTitle = windowTitle();
    connect(browser_, &QWebEngineView::titleChanged, this, [this, ownTitle](const QString& title) {
        const QString page = title.simplified();
        setWindowTitle(page.isEmpty() ? ownTitle : page);
    });
}

void SignInWindow::requestPageSize(QSize size) {
    if (size.width() < popupMinimum.width() || size.height() < popupMinimum.height()) return;
    fitPage(size);
    // Again once the window's rows have their final heights (the first show settles them).
    QTimer::singleShot(0, this, [this, size] { fitPage(size); });
}

void SignInWindow::fitPage(QSize size) {
    // Activating the layout first gives the header, bar and view their current sizes, so the
    // difference below is up to date.
    if (QLayout* own = layout()) own->activate();
    // What the window holds besides the page: the header and the address bar.
    const QSize around = this->size() - browser_->size();
    // For example, if the header and bar take 110 px and the view spans the full width, a 500 by
    // 600 request wants a 500 by 710 window.
    QSize wanted = size + around;
    // Capped to the free area of the window's screen; a request larger than that leaves the page
    // area smaller than asked.
    if (const QScreen* screen = this->screen()) wanted = wanted.boundedTo(screen->availableGeometry().size());
    // The minimum size is applied last, so it overrides the screen cap and any smaller request.
    resize(wanted.expandedTo(minimumSize()));
}

void SignInWindow::closeEvent(QCloseEvent* event) {
    // Listeners run while the close event is still in progress, so they must not delete the window
    // from this signal.
    emit closing();
    event->accept();
}

}  // namespace tallyglass
