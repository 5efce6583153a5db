/*
 * Builds the body for a service that is not connected: a dimmed mark, a centred title and hint, a
 * Connect capsule, one plain text button per browser profile offered, and the service's own tool
 * hint when its traits give one. Each callback is moved into its button's click handler, and an
 * empty callback makes its click do nothing. The widget itself paints only the Connect button's
 * shadow. A parent paints before its children, so the shadow lies under the button.
 */
#include "ui/card/ProviderInvitation.h"

#include "model/ProviderTraits.h"
#include "ui/card/ProviderIconTile.h"
#include "ui/controls/CapsuleButton.h"
#include "ui/controls/PanelText.h"
#include "ui/controls/PlainTextButton.h"
#include "ui/controls/SymbolView.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/Symbols.h"
#include "ui/theme/ThemeScope.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <utility>

namespace tallyglass {

namespace {

// The service's symbol, dimmed, on a faint rounded square.
class InvitationMark : public QWidget {
public:
    // Fixed at 54 points square and transparent to the mouse, so it never takes a click.
    InvitationMark(ProviderID provider, QWidget* parent) : QWidget(parent), provider_(provider) {
        setFixedSize(side, side);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeTokens& t = ThemeScope::tokensFor(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        QPainterPath square;
        square.addRoundedRect(r, radius, radius);
        // A 5% white square, the glyph at 22 points in 34% ink, then a 9% white rim inset half a
        // point.
        painter.fillPath(square, withOpacity(Qt::white, 0.05));
        painter.setPen(withOpacity(t.ink, 0.34));
        SymbolView::paintGlyph(painter, symbolGlyph(providerSymbolName(provider_)), 22, r.center());
        QPainterPath rim;
        rim.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
        painter.strokePath(rim, QPen(withOpacity(Qt::white, 0.09), 1));
    }

private:
    static constexpr int side = 54;
    static constexpr qreal radius = 17;
    ProviderID provider_;
};

// Takes the font by value and returns the changed copy, so a Fonts call's result can be adjusted
// inline.
QFont kerned(QFont font, qreal kerning) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, kerning);
    return font;
}

// The hint as markup, its closing clause ("— tallyglass picks it up") tied into one piece:
// when the line must wrap it breaks before the dash, never leaving "up" alone below.
QString toolMarkup(std::string_view hint) {
    QString markup = QString::fromUtf8(hint.data(), qsizetype(hint.size()));
    // Trace for "Run it — tallyglass picks it up": `dash` finds the space before the dash. The
    // loop starts at the dash itself and turns each later space into a no-break space, so the
    // space before the dash is the last place the line can break. Without a dash the loop starts
    // at the end and changes nothing.
    const qsizetype dash = markup.lastIndexOf(QStringLiteral(" \u2014 "));
    for (qsizetype at = dash < 0 ? markup.size() : dash + 1; at < markup.size(); ++at) {
        if (markup[at] == QLatin1Char(' ')) markup[at] = QChar::Nbsp;
    }
    return markup;
}

}  // namespace

QString ProviderInvitation::title(ProviderID provider) {
    return QString::fromUtf8(displayName(provider).data(), qsizetype(displayName(provider).size())) +
           QStringLiteral(" isn't connected");
}

QString ProviderInvitation::offerText(const QString& label) { return QStringLiteral("Use sign-in from ") + label; }

ProviderInvitation::ProviderInvitation(ProviderID provider, std::function<void()> onConnect,
                                       std::vector<BrowserOffer> offers, QWidget* parent)
    : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 10, 12, 22);
    stack->setSpacing(14);
    stack->addWidget(new InvitationMark(provider, this), 0, Qt::AlignHCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto* heading = new PanelText(title(provider), kerned(Fonts::inter(15, QFont::DemiBold), -0.2),
                                  tokenColour(&ThemeTokens::ink), this);
    heading->setLineAlignment(Qt::AlignHCenter);
    texts->addWidget(heading);
    auto* body = new PanelText(QString::fromUtf8(hint), Fonts::inter(12), tokenColour(&ThemeTokens::ink, 0.48), this);
    body->setLineAlignment(Qt::AlignHCenter);
    body->setLineSpacing(2);
    texts->addWidget(body);
    stack->addLayout(texts);

    connect_ = new CapsuleButton(QStringLiteral("Connect"), kerned(Fonts::inter(13, QFont::DemiBold), -0.1),
                                 QMargins(20, 9, 20, 9), this);
    connect(connect_, &QAbstractButton::clicked, this, [run = std::move(onConnect)] {
        if (run) run();
    });
    stack->addWidget(connect_, 0, Qt::AlignHCenter);

    // Each offer's `use` is moved into its button; offerButtons_ keeps the buttons in offer order.
    for (BrowserOffer& offer : offers) {
        auto* button = new PlainTextButton(offerText(offer.label), Fonts::inter(11, QFont::Medium),
                                           tokenColour(&ThemeTokens::accentText), this);
        connect(button, &QAbstractButton::clicked, this, [use = std::move(offer.use)] {
            if (use) use();
        });
        stack->addWidget(button, 0, Qt::AlignHCenter);
        offerButtons_.push_back(button);
    }

    // The way in that needs nothing from tallyglass at all: the service's own tool.
    if (const std::string_view hint = traits(provider).toolSignInHint; !hint.empty()) {
        tool_ = PanelText::fromMarkup(toolMarkup(hint), Fonts::inter(11), tokenColour(&ThemeTokens::ink, 0.48), this);
        tool_->setLineAlignment(Qt::AlignHCenter);
        stack->addWidget(tool_);
    }
}

void ProviderInvitation::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CapsuleButton::paintShadow(painter, *connect_, *this, ThemeScope::tokensFor(this), 0.45, 12, QPointF(0, 5));
}

}  // namespace tallyglass
