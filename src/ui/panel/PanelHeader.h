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
//
// Where the panel's window has no title bar of the desktop's (Wayland without a tray,
// which Qt decorates only with GL loaded), the header is the title bar: window controls
// (minimise, close) at its right end, and a drag anywhere else on it moves the window.
class PanelHeader : public QWidget {
    Q_OBJECT

public:
    PanelHeader(AppModel& model, QWidget* parent = nullptr);

    CircleButton* paletteButton() const { return palette_; }
    CircleButton* refreshButton() const { return refresh_; }
    // The title bar's buttons; null until setWindowControls(true).
    CircleButton* minimiseButton() const { return minimise_; }
    CircleButton* closeButton() const { return close_; }

    bool hasWindowControls() const;
    void setWindowControls(bool shown);
    QString statusLine() const;
    bool isStatusRolling() const;

    // One height whatever the status says: a longer status is cut with an ellipsis and
    // shown whole in the tooltip, so the rail below never moves between tabs.
    static int preferredHeight();
    QSize sizeHint() const override;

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
    // Between the panel's own buttons and the window's.
    static constexpr int windowControlsGap = 14;
    static constexpr const char* title = "tallyglass";

signals:
    void paletteClicked();
    void closeClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void refreshStatus();
    void layoutButtons();
    // Room for the status line, left of the buttons.
    qreal statusWidth() const;

    AppModel& model_;
    CircleButton* palette_;
    CircleButton* refresh_;
    CircleButton* minimise_ = nullptr;
    CircleButton* close_ = nullptr;
    TextRoll* status_;
};

}  // namespace tallyglass
