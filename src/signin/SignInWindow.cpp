#include "signin/SignInWindow.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace tallyglass {
namespace {

QString qt(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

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

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(separator);
    layout->addWidget(browser_, 1);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void SignInWindow::bringToFront() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

void SignInWindow::closeEvent(QCloseEvent* event) {
    emit closing();
    event->accept();
}

}  // namespace tallyglass
