#pragma once

// Qt first, for moc (see cmake/Layer.cmake).
#include <QMenu>

#include <memory>

namespace tallyglass {

class ProviderActionsStyle;

// The pull-down list of the card's actions menu, in the panel's theme: its colours, the
// panel font and rounded corners. It opens right-aligned under its button and is kept
// inside the panel's window, above the button when there is no room below. An action
// whose `destructive` property is true is drawn in the critical colour, as irreversible
// actions are elsewhere on the desktop.
class ProviderActionsPopup : public QMenu {
    Q_OBJECT

public:
    explicit ProviderActionsPopup(QWidget* parent = nullptr);
    ~ProviderActionsPopup() override;

    static constexpr const char* destructiveProperty = "destructive";
    // The gap between the button and the list, and between the list and the panel's edge.
    static constexpr int gap = 4;

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
    void showEvent(QShowEvent* event) override;

private:
    void followTheme();

    std::unique_ptr<ProviderActionsStyle> style_;
};

}  // namespace tallyglass
