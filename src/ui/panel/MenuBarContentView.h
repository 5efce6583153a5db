#pragma once

// Qt first, for moc (see cmake/Layer.cmake).
#include <QWidget>

#include <optional>

class QLabel;
class QVariantAnimation;

namespace tallyglass {

class AppModel;
class PanelFooter;
class PanelHeader;
class PanelScrollArea;
class ProviderCard;
class ProviderRail;
class ThemePicker;
class ThemeScope;

// The panel: a 400-point column with the header (title, status line, palette and refresh
// buttons), the theme picker, the provider rail, the selected service's card and the
// footer, over the theme's atmosphere. The tray shell shows it in its panel window; the
// preview renderer draws it into images with usesStaticLayout, which lays the card out at
// full height instead of in a scroll area.
//
// sizeHint() is always the column's full ideal height for the current state, also before
// the view is first shown; when it changes (a card grows, the picker opens) the view calls
// updateGeometry so a window sized to it can follow. Changes animate only while the view
// is visible: a hidden or rendered view shows every change at once and runs no timer.
//
// A tab switch never moves what the pointer is on: the old card fades out, then the
// column takes its new height in one step while the card's row is empty, and the new card
// fades in. Two cards are never drawn over each other, the footer moves together with the
// window's edge, and the scroll bar stays hidden until the new card is in place.
class MenuBarContentView : public QWidget {
    Q_OBJECT

public:
    explicit MenuBarContentView(AppModel& model, bool usesStaticLayout = false, QWidget* parent = nullptr);
    ~MenuBarContentView() override;

    bool usesStaticLayout() const { return usesStaticLayout_; }

    // Whether the theme picker row is open (the palette button toggles it).
    bool showThemePicker() const { return showThemePicker_; }
    void setShowThemePicker(bool show);
    // How far the picker row is open now (0…1), mid-transition included.
    qreal themePickerReveal() const { return pickerReveal_; }

    PanelHeader* header() const { return header_; }
    ThemePicker* themePicker() const { return picker_; }
    ProviderRail* rail() const { return rail_; }
    ProviderCard* card() const { return card_; }
    PanelFooter* footer() const { return footer_; }
    // The scroller around the card; none in the static layout.
    PanelScrollArea* scrollArea() const { return scrollArea_; }

    // The most the whole column may be tall: the usable height of the screen the panel
    // opens on, less what its window needs around it. The scroll area gives up height so
    // the column stays within it, whatever else is open (the picker, a tall card). Until
    // it is set, the primary screen's usable height is taken.
    void setAvailableHeight(std::optional<int> height);
    // Shows the top of the card (its name row), as after a tab switch.
    void scrollToTop();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int width = 400;
    static constexpr int contentPadding = 18;
    static constexpr int contentWidth = width - 2 * contentPadding;
    static constexpr int pickerBottomPadding = 16;
    static constexpr int cardBottomPadding = 4;
    static constexpr int staticExtraPadding = 10;
    static constexpr int pickerMilliseconds = 240;
    static constexpr int tabMilliseconds = 250;

    // How far the switch to the selected tab has gone (0…1): up to tabMidpoint the old
    // card fades out in its old row; from there the row has its new height and the new
    // card fades in.
    qreal tabTransition() const { return tabProgress_; }
    static constexpr qreal tabMidpoint = 0.45;
    // The opacities of the leaving and the arriving card at `progress` of a switch.
    static qreal leavingOpacity(qreal progress);
    static qreal arrivingOpacity(qreal progress);

signals:
    // The footer's "Report a bug": the owner opens the prefilled issue page.
    void reportBugRequested();
    // The footer's "Quit": the owner ends the program.
    void quitRequested();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The heights of the column's rows for the current state, top to bottom.
    struct Rows {
        int header = 0;
        int picker = 0;
        int rail = 0;
        int card = 0;     // the card alone
        int content = 0;  // the card's row: padding, or the scroll area
        int footer = 0;
        int total() const { return header + picker + rail + content + footer; }
    };
    Rows rows() const;
    int cardHeight() const;
    void rebuildCard();
    void relayout();
    void scheduleRelayout();
    void setPickerReveal(qreal reveal);
    void switchCard();
    void setTabProgress(qreal progress);

    AppModel& model_;
    bool usesStaticLayout_;
    ThemeScope* scope_;
    PanelHeader* header_ = nullptr;
    QWidget* pickerSlot_ = nullptr;
    ThemePicker* picker_ = nullptr;
    ProviderRail* rail_ = nullptr;
    PanelScrollArea* scrollArea_ = nullptr;
    QWidget* cardHolder_ = nullptr;
    ProviderCard* card_ = nullptr;
    PanelFooter* footer_ = nullptr;

    bool showThemePicker_ = false;
    qreal pickerReveal_ = 0;
    QVariantAnimation* pickerAnimation_;
    QVariantAnimation* tabAnimation_;
    // The old card's picture, fading out during a tab switch; none otherwise.
    QLabel* leavingCard_ = nullptr;
    qreal tabProgress_ = 1;
    int tabFromHeight_ = 0;
    std::optional<int> availableHeight_;
    bool relayoutPending_ = false;
    int laidOutHeight_ = -1;
    // A shrink of the column waits for this many milliseconds (a frame) before the window
    // is asked to follow, so the footer is painted in its new place before the window's
    // edge passes over its old one.
    static constexpr int shrinkDelayMilliseconds = 16;
    bool shrinkPending_ = false;
};

}  // namespace tallyglass
