#pragma once

#include <QWidget>

#include "model/ProviderID.h"

#include <string_view>

namespace tallyglass {

struct ThemeTokens;

// The service's mark at the head of its card: its symbol on a 34-point rounded tile
// filled with the theme's icon gradient. Its shadow reaches well beyond the tile, so the
// card paints it underneath (paintShadow).
class ProviderIconTile : public QWidget {
    Q_OBJECT

public:
    explicit ProviderIconTile(ProviderID provider, QWidget* parent = nullptr);

    // The tile's shadow (icon[1] at 0.42, radius 9, 4 points down), painted by `painted`,
    // an ancestor of `tile`, before its children.
    static void paintShadow(QPainter& painter, const QWidget& tile, const QWidget& painted, const ThemeTokens& t);

    static constexpr int side = 34;
    static constexpr qreal cornerRadius = 11;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProviderID provider_;
};

}  // namespace tallyglass
