/*
 * Builds the card's head row: the icon tile, the service name over its maker, an expanding spacer,
 * then the plan badge and the actions at the right edge. The actions are a live menu or an inert
 * glyph of the same size, depending only on whether `items` holds a callable. The badge changes
 * only through setPlan, which the card calls on each status change of its service.
 */
#include "ui/card/ProviderCardIdentity.h"

#include "ui/card/PlanBadge.h"
#include "ui/card/ProviderIconTile.h"
#include "ui/controls/PanelText.h"
#include "ui/controls/SymbolView.h"
#include "ui/theme/Fonts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <utility>

namespace tallyglass {

namespace {
// The service name: 16-point Inter demibold, its letters drawn 0.3 closer together.
QFont nameFont() {
    QFont font = Fonts::inter(16, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    return font;
}

// A string_view need not end in a null, so its length is passed explicitly.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
}  // namespace

ProviderCardIdentity::ProviderCardIdentity(ProviderID provider, ProviderActionsMenu::Items items, QWidget* parent)
    : QWidget(parent), tile_(new ProviderIconTile(provider, this)), badge_(new PlanBadge(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(11);
    row->addWidget(tile_, 0, Qt::AlignVCenter);

    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(new PanelText(text(displayName(provider)), nameFont(), tokenColour(&ThemeTokens::ink), this,
                                   PanelText::Wrap::none));
    names->addWidget(new PanelText(text(vendorName(provider)), Fonts::inter(11, QFont::Medium),
                                   tokenColour(&ThemeTokens::ink, 0.48), this, PanelText::Wrap::none));
    row->addLayout(names);

    // The row's spacing is not applied next to a spacer, so its 6-point minimum carries the
    // 11 that would follow it.
    row->addSpacerItem(new QSpacerItem(6 + 11, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(badge_, 0, Qt::AlignVCenter);

    // A preview passes no items. The glyph then takes the menu's side by side, so the row lays out
    // the same way either way.
    if (items) {
        menu_ = new ProviderActionsMenu(std::move(items), this);
        row->addWidget(menu_, 0, Qt::AlignVCenter);
    } else {
        staticActions_ = new SymbolView("ellipsis", 12, tokenColour(&ThemeTokens::ink, 0.48),
                                        QSize(ProviderActionsMenu::side, ProviderActionsMenu::side), this);
        row->addWidget(staticActions_, 0, Qt::AlignVCenter);
    }
}

void ProviderCardIdentity::setPlan(const QString& plan) { badge_->setPlan(plan); }

}  // namespace tallyglass
