#pragma once

#include <QMenu>

namespace tallyglass {

// The pull-down list of the card's actions menu. An action whose `destructive` property
// is true is drawn in the critical colour, as irreversible actions are elsewhere on the
// desktop; everything else keeps the desktop's own menu look.
class ProviderActionsPopup : public QMenu {
    Q_OBJECT

public:
    explicit ProviderActionsPopup(QWidget* parent = nullptr);

    static constexpr const char* destructiveProperty = "destructive";

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};

}  // namespace tallyglass
