#pragma once

#include <QWidget>

#include "model/ProviderID.h"
#include "ui/card/ProviderActionsMenu.h"

namespace tallyglass {

class PlanBadge;
class ProviderIconTile;
class SymbolView;

// The head of the provider card: icon tile, service name over its maker, the plan badge
// when the snapshot names a plan, and the actions — a live menu, or in a preview a plain
// glyph that looks the same and does nothing.
class ProviderCardIdentity : public QWidget {
    Q_OBJECT

public:
    // Without `items` (a preview) the actions are the static glyph.
    ProviderCardIdentity(ProviderID provider, ProviderActionsMenu::Items items, QWidget* parent = nullptr);

    // An empty text hides the badge.
    void setPlan(const QString& plan);

    const ProviderIconTile* tile() const { return tile_; }
    const PlanBadge* planBadge() const { return badge_; }
    // The live menu; null in a preview.
    ProviderActionsMenu* actionsMenu() const { return menu_; }
    // The static glyph; null outside a preview.
    const SymbolView* staticActions() const { return staticActions_; }

private:
    ProviderIconTile* tile_;
    PlanBadge* badge_;
    ProviderActionsMenu* menu_ = nullptr;
    SymbolView* staticActions_ = nullptr;
};

}  // namespace tallyglass
