#pragma once

// Qt first, for moc (see cmake/Layer.cmake).
#include <QElapsedTimer>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <optional>

class QScreen;

namespace tallyglass {

class AppModel;
class MenuBarContentView;

// The window around the panel. As a popup (a tray icon exists) it is frameless, stays on
// top, opens next to the icon and closes on Escape and when it loses focus (which is what
// a click elsewhere does). Without a tray it is an ordinary window, so the program can
// still be seen and used. It always takes the size the panel asks for.
class PanelWindow : public QWidget {
    Q_OBJECT

public:
    enum class Mode { popup, window };

    explicit PanelWindow(AppModel& model, QWidget* parent = nullptr);
    ~PanelWindow() override;

    Mode mode() const { return mode_; }
    // Switching hides the window (the platform window is recreated with the new flags).
    void setMode(Mode mode);

    // Shows the popup next to `icon` (empty: at `cursor`) on the screen that holds it, or
    // shows and raises the ordinary window. The anchor is remembered for presentAgain.
    void present(QRect icon, QPoint cursor);
    // Shows the popup where the user last opened it from the tray; never opened that way,
    // where it last stood, and otherwise in the corner of the primary screen nearest its
    // panel bar. For openings that did not come from a click on the icon (a second launch,
    // a notification), where the pointer says nothing about where the tray is.
    void presentAgain();
    // Hides it.
    void dismiss();

    // True when the window hid itself because it lost focus a moment ago. A click on the
    // tray icon takes the focus first; without this the same click would reopen it.
    bool justDismissedByFocusLoss() const;

    MenuBarContentView& content() const { return *content_; }

signals:
    void reportBugRequested();
    void quitRequested();
    // The user closed the ordinary window (its title bar's close button).
    void closeRequested();
    // The hidden panel has let go of its platform window and drawing buffers: whatever
    // closed it (Escape, a click elsewhere, the tray), the freed memory can be trimmed now.
    void buffersReleased();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Anchor {
        QRect icon;
        QPoint cursor;
    };

    void open(std::optional<Anchor> anchor);
    QScreen* screenForAnchor() const;
    // Where the popup goes when it opens, on `screen`.
    QPoint openingPosition(const QScreen& screen) const;
    // Keeps the open popup's top-left where it is as its height changes, moving it only as
    // far as it must to stay on the screen: the rail stays under the pointer.
    void keepInPlace();
    void markSkipTaskbar();
    void releaseWhileHidden();

    MenuBarContentView* content_;
    Mode mode_ = Mode::window;
    // What the popup hangs from now (none: a corner or its last place), and what it hung
    // from the last time the tray was clicked.
    std::optional<Anchor> anchor_;
    std::optional<Anchor> lastTrayAnchor_;
    std::optional<QPoint> lastPosition_;
    // Wayland compositors place windows themselves; a client cannot.
    const bool canPosition_;
    QElapsedTimer dismissedByFocusLoss_;
};

}  // namespace tallyglass
