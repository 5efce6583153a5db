/*
 * Checks that the theme stored under "app.theme" loads as a theme only when it is one of the exact
 * raw strings, with ultraviolet as the fallback for absent, mistyped or non-string values, and
 * that saving writes that raw string beside other keys.
 */
#include "app/store/ThemeStore.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace tallyglass {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class ThemeStoreTest : public ::testing::Test {
protected:
    const test::TemporaryFolder folder{"themestore"};
    // A reference into folder, so folder must stay declared above it, as members are initialised
    // in declaration order.
    const fs::path& dir = folder.path();
};

TEST_F(ThemeStoreTest, LoadsOnlyTheExactRawValues) {
    const struct {
        std::optional<json> stored;
        AppTheme expected;
    } cases[] = {
        {std::nullopt, AppTheme::ultraviolet},
        {json("aurora"), AppTheme::aurora},
        {json("graphite"), AppTheme::graphite},
        {json("ultraviolet"), AppTheme::ultraviolet},
        {json("Aurora"), AppTheme::ultraviolet},
        {json(" graphite"), AppTheme::ultraviolet},
        {json(""), AppTheme::ultraviolet},
        {json(2), AppTheme::ultraviolet},
        {json::array({"aurora"}), AppTheme::ultraviolet},
    };
    // One store serves every case; each case sets or removes the key first, so no case sees an
    // earlier case's value.
    SettingsStore settings(dir / "settings.json");
    for (const auto& c : cases) {
        if (c.stored) {
            settings.setValue("app.theme", *c.stored);
        } else {
            settings.remove("app.theme");
        }
        EXPECT_EQ(ThemeStore::load(settings), c.expected) << (c.stored ? c.stored->dump() : "absent");
    }
}

TEST_F(ThemeStoreTest, SavesTheRawValueBesideOtherSettings) {
    SettingsStore settings(dir / "settings.json");
    settings.setValue("usage.history.v1", {{"series", json::object()}});
    for (AppTheme theme : allAppThemes) {
        ThemeStore::save(settings, theme);
        EXPECT_EQ(settings.value("app.theme"), json(rawValue(theme)));
        // A fresh store on the same file reads from disk, so this checks what was written, not
        // only the loaded copy.
        EXPECT_EQ(ThemeStore::load(SettingsStore(dir / "settings.json")), theme);
    }
    EXPECT_EQ(settings.value("usage.history.v1"), json({{"series", json::object()}}));
}

}  // namespace
}  // namespace tallyglass
