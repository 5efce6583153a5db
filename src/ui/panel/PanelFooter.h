#pragma once

#include <QFont>
#include <QWidget>

namespace tallyglass {

class AppModel;
class PlainTextButton;

// The bottom row of the panel: "Refresh all" on the left, "Report a bug" centred in the
// space between, "Quit" on the right. Refreshing goes straight to the model; reporting
// and quitting are the program's business, so the footer only asks for them.
class PanelFooter : public QWidget {
    Q_OBJECT

public:
    PanelFooter(AppModel& model, QWidget* parent = nullptr);

    PlainTextButton* refreshAllButton() const { return refreshAll_; }
    PlainTextButton* reportBugButton() const { return reportBug_; }
    PlainTextButton* quitButton() const { return quit_; }

    static int preferredHeight();
    static QFont buttonFont();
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
    PlainTextButton* refreshAll_;
    PlainTextButton* reportBug_;
    PlainTextButton* quit_;
};

}  // namespace tallyglass
