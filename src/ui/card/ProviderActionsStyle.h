#pragma once

// Qt first, for moc (see cmake/Layer.cmake).
#include <QProxyStyle>

namespace tallyglass {

// How the card's actions menu draws: a rounded panel and items in the colours of the
// palette that ProviderActionsPopup gives it from the theme, instead of the desktop's
// light default menu on the dark panel. Only the menu's panel, frame and items are drawn
// here; everything else is the application's style.
class ProviderActionsStyle : public QProxyStyle {
    Q_OBJECT

public:
    ProviderActionsStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

    static constexpr qreal cornerRadius = 10;
    static constexpr int margin = 5;
    static constexpr int itemHeight = 28;
    static constexpr int itemPadding = 12;
};

}  // namespace tallyglass
