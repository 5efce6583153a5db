#pragma once

#include "ui/controls/KeyboardFocus.h"

#include <QToolButton>

#include <functional>
#include <vector>

namespace tallyglass {

class ProviderActionsPopup;

// The "…" button at the end of the card's identity row: a small translucent circle that
// pulls down the card's actions. The items are asked for each time the menu opens, so
// they match the service's state at that moment.
class ProviderActionsMenu : public KeyboardFocusRing<QToolButton> {
    Q_OBJECT

public:
    struct Item {
        QString text;
        bool destructive = false;
        std::function<void()> action;
    };
    using Items = std::function<std::vector<Item>()>;

    explicit ProviderActionsMenu(Items items, QWidget* parent = nullptr);

    ProviderActionsPopup* popup() const { return popup_; }
    // Fills the menu from the items source (done on every opening).
    void rebuildItems();

    QSize sizeHint() const override { return {side, side}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int side = 24;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Items items_;
    ProviderActionsPopup* popup_;
};

}  // namespace tallyglass
