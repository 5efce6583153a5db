#pragma once

// A panel over an app model whose adapters wait for the test's answers, so a test can
// hold a service in its loading state, finish its refresh, and watch the panel follow.

#include "app/ModelTestKit.h"
#include "support/ModelKit.h"

#include "app/AppModel.h"
#include "app/store/SettingsStore.h"
#include "auth/CookieStore.h"
#include "ui/panel/MenuBarContentView.h"

#include <QPoint>
#include <QTest>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tallyglass::test {

struct ScriptedPanelModel {
    TempFolder folder;
    SettingsStore settings{folder.path() / "settings.json"};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    CookieStore cookies{folder.path() / "cookies.txt", nullptr};
    std::map<ProviderID, std::shared_ptr<ScriptedProvider>> fakes;
    std::unique_ptr<AppModel> model;

    // Scripted adapters for every service; preview snapshots make a preview model.
    explicit ScriptedPanelModel(std::optional<std::vector<ProviderSnapshot>> preview = std::nullopt) {
        model = std::make_unique<AppModel>(std::move(preview), settings, cookies,
                                           test::scriptedTable({allProviderIDs.begin(), allProviderIDs.end()}, fakes),
                                           clock, test::quietStores());
    }
};

// A left click in the middle of `widget`, as the user makes it.
inline void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

}  // namespace tallyglass::test
