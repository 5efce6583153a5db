#pragma once

#include <QWidget>

class QFont;

namespace tallyglass {

class AppModel;
class CircleButton;
class TextRoll;

// The top of the panel: the gradient product title over the selected service's status
// line (or, while the settings or cookie file are in trouble, a notice saying so), and on
// the right the palette toggle and the refresh button, whose arrow turns
// while that service is loading. The palette state belongs to the panel (it owns the
// picker); the header only reports the click.
class PanelHeader : public QWidget {
    Q_OBJECT

public:
    PanelHeader(AppModel& model, QWidget* parent = nullptr);

    CircleButton* paletteButton() const { return palette_; }
    CircleButton* refreshButton() const { return refresh_; }
    QString statusLine() const;
    bool isStatusRolling() const;

    // The height with a one-line status.
    static int preferredHeight();
    // Taller when the status needs more lines: it wraps rather than being cut, up to
    // maxStatusLines (the whole text is a hover away when even those are not enough).
    QSize sizeHint() const override;
    int statusLineCount() const { return statusLines_; }

    static QFont titleFont();
    static QFont statusFont();

    static constexpr int sidePadding = 18;
    static constexpr int topPadding = 18;
    static constexpr int bottomPadding = 14;
    static constexpr qreal titleSize = 17;
    static constexpr qreal titleKerning = -0.4;
    static constexpr qreal statusSize = 11;
    static constexpr qreal lineSpacing = 3;
    static constexpr int buttonSpacing = 7;
    static constexpr int minimumGap = 8;
    static constexpr int maxStatusLines = 3;
    static constexpr const char* title = "tallyglass";

signals:
    void paletteClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshStatus();
    void layoutButtons();
    // Room for the status lines, left of the buttons.
    static qreal statusWidth();
    static int heightFor(int statusLines);

    AppModel& model_;
    CircleButton* palette_;
    CircleButton* refresh_;
    TextRoll* status_;
    int statusLines_ = 1;
};

}  // namespace tallyglass
