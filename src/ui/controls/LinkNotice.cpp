/*
 * Shows a floating warning card over a panel when a link could not be opened. The card holds a
 * failure line, an elided address line, and copy and dismiss buttons. openFrom hides any notice
 * already up and hands the URL to LinkOpener. On failure, showIn finds the window's notice and
 * calls showFor, which rebuilds the address line and places the card. An event filter on the panel
 * keeps the card above the footer as the panel resizes.
 */
#include "ui/controls/LinkNotice.h"

#include "ui/UiLog.h"
#include "ui/controls/LinkOpener.h"
#include "ui/controls/PanelText.h"
#include "ui/controls/PlainTextButton.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Semantic.h"
#include "ui/theme/ThemeScope.h"

#include <QClipboard>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace tallyglass {
namespace {

constexpr qreal cornerRadius = 13;
constexpr int sideMargin = 18;
constexpr int gapAboveFooter = 8;

}  // namespace

LinkNotice::LinkNotice(QWidget* panel) : QWidget(panel) {
    setObjectName(QStringLiteral("linkNotice"));
    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(12, 10, 12, 10);
    lines->setSpacing(4);
    // The failure line is at index 0 of the vertical layout; showFor inserts the address line at
    // index 1, below it.
    lines->addWidget(new PanelText(QString::fromUtf8(failureText), Fonts::inter(11, QFont::DemiBold),
                                   tokenColour(&ThemeTokens::ink, 0.9), this, PanelText::Wrap::none));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(14);
    copy_ = new PlainTextButton(QString::fromUtf8(copyText), Fonts::inter(11, QFont::DemiBold),
                                tokenColour(&ThemeTokens::accentText), this);
    dismiss_ = new PlainTextButton(QString::fromUtf8(dismissText), Fonts::inter(11),
                                   tokenColour(&ThemeTokens::ink, 0.55), this);
    buttons->addWidget(copy_);
    buttons->addWidget(dismiss_);
    buttons->addStretch(1);
    lines->addSpacing(2);
    lines->addLayout(buttons);

    connect(copy_, &QAbstractButton::clicked, this, [this] {
        // The whole encoded URL is copied, query included, not the shortened text shown. The label
        // change confirms the copy, and showFor resets it.
        QGuiApplication::clipboard()->setText(url_.toString(QUrl::FullyEncoded));
        copy_->setText(QString::fromUtf8(copiedText));
    });
    connect(dismiss_, &QAbstractButton::clicked, this, &QWidget::hide);
    // The panel's resize events reach eventFilter, which re-places the card.
    panel->installEventFilter(this);
    hide();
}

void LinkNotice::showFor(const QUrl& url) {
    url_ = url;
    // The previous address line is replaced. Deleting null on the first show does nothing.
    delete address_;
    // Where the link goes, encoded as it is pasted: the page's address whole, and its
    // query (a prefilled report can run to pages) only marked, since "Copy address" copies
    // all of it. A page address too long even so is shortened at its end.
    const QFont font = Fonts::inter(10);
    // The 24 leaves room for the card's 12-point side margins. A 360-wide panel gives 360 - 36 -
    // 24 = 300.
    const int room = parentWidget()->width() - 2 * sideMargin - 24;
    QString page =
        url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
    if (url.hasQuery() || url.hasFragment()) page += QStringLiteral("?\u2026");
    const QString shown = QFontMetrics(font).elidedText(page, Qt::ElideRight, room);
    address_ = new PanelText(shown, font, tokenColour(&ThemeTokens::ink, 0.48), this, PanelText::Wrap::none);
    // Index 1 puts the address between the failure line and the buttons.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, address_);
    copy_->setText(QString::fromUtf8(copyText));
    // The card is placed before it is shown, so it first appears at its final geometry.
    place();
    show();
    raise();
}

bool LinkNotice::showIn(QWidget* widget, const QUrl& url) {
    // findChild searches every descendant of the top-level window. A null widget, or a window with
    // no notice, yields false.
    LinkNotice* notice = widget != nullptr ? widget->window()->findChild<LinkNotice*>() : nullptr;
    if (notice == nullptr) return false;
    notice->showFor(url);
    return true;
}

void LinkNotice::openFrom(QWidget* origin, const QUrl& url) {
    // Any notice already up is hidden first, so an earlier failure does not stay on screen while
    // this link is tried.
    if (LinkNotice* shown = origin != nullptr ? origin->window()->findChild<LinkNotice*>() : nullptr) shown->hide();
    // If the origin is destroyed before the failure arrives, the QPointer turns null, showIn
    // returns false and only the warning is logged.
    LinkOpener::open(url, origin, [origin = QPointer<QWidget>(origin), url] {
        if (!showIn(origin, url))
            qCWarning(uiLog, "could not open %s in a browser", qUtf8Printable(url.toDisplayString()));
    });
}

void LinkNotice::place() {
    const QWidget* panel = parentWidget();
    const int width = panel->width() - 2 * sideMargin;
    // A result of zero or less means no height-for-width answer, and the size hint's height is
    // used instead.
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    // Above the panel's footer, found by name: the notice is raised from inside cards too,
    // which sit below the panel's own parts.
    const QWidget* footer = panel->findChild<QWidget*>(QString::fromLatin1(footerName));
    // The footer's top edge, in panel coordinates, is the bottom edge. Without a visible footer,
    // the panel's own bottom is used.
    const int bottom =
        footer != nullptr && footer->isVisible() ? footer->mapTo(panel, QPoint(0, 0)).y() : panel->height();
    setGeometry(sideMargin, bottom - gapAboveFooter - height, width, height);
}

bool LinkNotice::eventFilter(QObject* watched, QEvent* event) {
    // Only a visible card follows resizes. A hidden one is placed again by its next showFor.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
    return QWidget::eventFilter(watched, event);
}

void LinkNotice::paintEvent(QPaintEvent*) {
    // Opaque, over whatever card is beneath: the panel's base fill, then a warning tint.
    const ThemeTokens& tokens = ThemeScope::tokensFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    // The base fill comes first, so the card beneath does not show through the translucent warning
    // tint.
    painter.fillPath(shape, tokens.bg);
    painter.fillPath(shape, withOpacity(Semantic::warning(), 0.12));
    QPainterPath rim;
    rim.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
    painter.strokePath(rim, QPen(withOpacity(Semantic::warning(), 0.35), 1));
}

}  // namespace tallyglass
