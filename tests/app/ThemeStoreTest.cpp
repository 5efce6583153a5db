#include "app/ThemeStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tallyglass {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class ThemeStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "themestore-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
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
        EXPECT_EQ(ThemeStore::load(SettingsStore(dir / "settings.json")), theme);
    }
    EXPECT_EQ(settings.value("usage.history.v1"), json({{"series", json::object()}}));
}

}  // namespace
}  // namespace tallyglass
