#pragma once

// Qt first: moc runs in C++17 mode and needs Qt's headers to have pulled in <compare>.
#include <QWidget>

namespace tallyglass {

class AppModel;

// The panel: a 400-point column with the header (title, status line, palette and refresh
// buttons), the theme picker, the provider rail, the selected service's card and the
// footer, over the theme's atmosphere. The tray shell shows it in its panel window; the
// preview renderer draws it into images with usesStaticLayout, which lays the card out at
// full height instead of in a scroll area.
class MenuBarContentView : public QWidget {
    Q_OBJECT

public:
    explicit MenuBarContentView(AppModel& model, bool usesStaticLayout = false, QWidget* parent = nullptr);
    ~MenuBarContentView() override;

    bool usesStaticLayout() const { return usesStaticLayout_; }

    static constexpr int width = 400;

signals:
    // The footer's "Report a bug": the owner opens the prefilled issue page.
    void reportBugRequested();
    // The footer's "Quit": the owner ends the program.
    void quitRequested();

private:
    AppModel& model_;
    bool usesStaticLayout_;
};

}  // namespace tallyglass
