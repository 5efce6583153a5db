/*
 * Builds a rounded alert strip: a symbol at the top left, then a column with an optional "stale"
 * heading, the service's message, and at most one action button. Every colour except the Reconnect
 * button's comes from colour(), which depends only on isAuth_. That colour is shared by the
 * symbol, the Try again button, and the fill and rim that paintEvent draws behind the children.
 * The callbacks are moved into the button connections, so the banner keeps them alive for as long
 * as it exists.
 */
#include "ui/card/ErrorBanner.h"

#include "ui/controls/PanelText.h"
#include "ui/controls/PlainTextButton.h"
#include "ui/controls/SymbolView.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Semantic.h"
#include "ui/theme/ThemeScope.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <utility>

namespace tallyglass {

namespace {
constexpr qreal cornerRadius = 13;
}  // namespace

ErrorBanner::ErrorBanner(const QString& message, bool isStale, bool isAuth, std::function<void()> onConnect,
                         QWidget* parent, std::function<void()> onTryAgain)
    : QWidget(parent), message_(message), isStale_(isStale), isAuth_(isAuth) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(11, 11, 11, 11);
    row->setSpacing(9);

    // A stale banner always gets the clock symbol, even for an auth failure, while the colour
    // still follows isAuth.
    symbol_ = new SymbolView(isStale ? "clock.badge.exclamationmark" : "exclamationmark.triangle.fill", 12,
                             fixedColour(colour()), QSize(15, 15), this);
    row->addWidget(symbol_, 0, Qt::AlignTop);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    if (isStale) {
        lines->addWidget(new PanelText(QString::fromUtf8(staleText), Fonts::inter(11, QFont::DemiBold),
                                       tokenColour(&ThemeTokens::ink, 0.9), this, PanelText::Wrap::none));
    }
    // The service's own sentence, never read as markup.
    lines->addWidget(new PanelText(message, Fonts::inter(11), tokenColour(&ThemeTokens::ink, 0.48), this));
    // Reconnect needs both the auth flag and a callback. An auth failure with no onConnect can
    // still fall through to Try again when onTryAgain is given, and that button is
    // critical-coloured.
    if (isAuth && onConnect) {
        reconnect_ = new PlainTextButton(QString::fromUtf8(reconnectText), Fonts::inter(11, QFont::DemiBold),
                                         fixedColour(Semantic::warning()), this);
        // The moved callback lives in the lambda, so it is run on every click and released with
        // the banner.
        connect(reconnect_, &QAbstractButton::clicked, this, [run = std::move(onConnect)] { run(); });
        lines->addSpacing(1);
        lines->addWidget(reconnect_, 0, Qt::AlignLeft);
    } else if (onTryAgain) {
        tryAgain_ = new PlainTextButton(QString::fromUtf8(tryAgainText), Fonts::inter(11, QFont::DemiBold),
                                        fixedColour(colour()), this);
        connect(tryAgain_, &QAbstractButton::clicked, this, [run = std::move(onTryAgain)] { run(); });
        lines->addSpacing(1);
        lines->addWidget(tryAgain_, 0, Qt::AlignLeft);
    }
    // The lines take the rest of the row, their text leading: what the trailing spacer does.
    row->addLayout(lines, 1);
}

QString ErrorBanner::symbolName() const { return symbol_->symbolName(); }

// Stale-ness does not affect the colour: only isAuth_ chooses warning over critical.
QColor ErrorBanner::colour() const { return isAuth_ ? Semantic::warning() : Semantic::critical(); }

void ErrorBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor c = colour();
    const QRectF r = rect();
    QPainterPath shape;
    shape.addRoundedRect(r, cornerRadius, cornerRadius);
    painter.fillPath(shape, withOpacity(c, 0.1));
    QPainterPath rim;
    // The half-pixel inset centres the 1px stroke on whole pixels inside the widget, and shrinking
    // the radius by 0.5 keeps the rim concentric with the fill.
    rim.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5, cornerRadius - 0.5);
    painter.strokePath(rim, QPen(withOpacity(c, 0.28), 1));
}

}  // namespace tallyglass
