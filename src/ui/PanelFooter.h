#pragma once

#include <QWidget>

namespace tallyglass {

class AppModel;
class PanelTextButton;

// The bottom row of the panel: "Refresh all" on the left, "Report a bug" centred in the
// space between, "Quit" on the right. Refreshing goes straight to the model; reporting
// and quitting are the program's business, so the footer only asks for them.
class PanelFooter : public QWidget {
    Q_OBJECT

public:
    PanelFooter(AppModel& model, QWidget* parent = nullptr);

    PanelTextButton* refreshAllButton() const { return refreshAll_; }
    PanelTextButton* reportBugButton() const { return reportBug_; }
    PanelTextButton* quitButton() const { return quit_; }

    static int preferredHeight();
    QSize sizeHint() const override;

    static constexpr int sidePadding = 18;
    static constexpr int verticalPadding = 13;
    static constexpr const char* reportBugToolTip =
        "Opens a prefilled GitHub issue. No email, account name or tokens are included.";

signals:
    void reportBugRequested();
    void quitRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutButtons();

    AppModel& model_;
    PanelTextButton* refreshAll_;
    PanelTextButton* reportBug_;
    PanelTextButton* quit_;
};

}  // namespace tallyglass
