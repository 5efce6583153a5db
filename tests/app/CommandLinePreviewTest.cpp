// How a preview run reads its options: first occurrence only, the value must follow the
// flag, commas split, empty pieces and unknown names go, nothing is trimmed, argument 0
// counts.

#include "app/cli/CommandLineOptions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tallyglass {
namespace {

using Arguments = std::vector<std::string>;
using Themes = std::vector<AppTheme>;
constexpr AppTheme aurora = AppTheme::aurora;
constexpr AppTheme graphite = AppTheme::graphite;
// Every theme in the order of allAppThemes: what a request expects when no listed name is known.
const Themes allThemes{allAppThemes.begin(), allAppThemes.end()};

std::optional<CommandLineOptions::Preview> preview(const Arguments& arguments) {
    return CommandLineOptions::preview(arguments);
}

// Rows show that repeated names stay, a list with no known name ("nope", ",,", " aurora") falls
// back to every theme, only the first --themes counts, and "--Themes" or "--themes=aurora" go
// unread and so leave every theme.
TEST(CommandLinePreview, ThemeList) {
    struct Row {
        Arguments arguments;
        Themes themes;
    };
    const Row rows[] = {
        {{"tallyglass", "--render-preview", "out", "--themes", "aurora,graphite"}, {aurora, graphite}},
        {{"tallyglass", "--render-preview", "out", "--themes", "aurora,,nope,"}, {aurora}},
        {{"tallyglass", "--render-preview", "out", "--themes", "aurora,aurora"}, {aurora, aurora}},
        {{"tallyglass", "--render-preview", "out", "--themes", "nope"}, allThemes},
        {{"tallyglass", "--render-preview", "out", "--themes", ",,"}, allThemes},
        {{"tallyglass", "--render-preview", "out", "--themes", " aurora"}, allThemes},
        {{"tallyglass", "--render-preview", "out", "--themes", "aurora", "--themes", "graphite"}, {aurora}},
        {{"tallyglass", "--render-preview", "out", "--themes"}, allThemes},
        {{"tallyglass", "--render-preview", "out", "--Themes", "aurora"}, allThemes},
        {{"tallyglass", "--render-preview", "out", "--themes=aurora"}, allThemes},
        {{"--themes", "aurora", "--render-preview", "out"}, {aurora}},
    };
    for (const Row& row : rows) {
        const auto request = preview(row.arguments);
        // ASSERT ends the test at the first row that yields no request; the printed arguments show
        // which row it was.
        ASSERT_TRUE(request) << ::testing::PrintToString(row.arguments);
        EXPECT_EQ(request->themes, row.themes) << ::testing::PrintToString(row.arguments);
    }
}

TEST(CommandLinePreview, ServicesAndSnapshotFile) {
    const auto request = preview(
        {"tallyglass", "--render-preview", "out", "--providers", "cursor,nope,claude", "--snapshot-file", "s.json"});
    ASSERT_TRUE(request);
    EXPECT_EQ(request->providers, (std::vector<ProviderID>{ProviderID::cursor, ProviderID::claude}));
    EXPECT_EQ(request->snapshotFile, "s.json");
    // A trailing --snapshot-file with no value still gives a preview, just without a snapshot
    // file.
    EXPECT_EQ(preview({"tallyglass", "--render-preview", "out", "--snapshot-file"})->snapshotFile, std::nullopt);
    // Without --providers the request lists every provider, in the order of allProviderIDs.
    EXPECT_EQ(preview({"tallyglass", "--render-preview", "out"})->providers,
              (std::vector<ProviderID>{allProviderIDs.begin(), allProviderIDs.end()}));
}

TEST(CommandLinePreview, OutputFolderMustFollowTheFlag) {
    EXPECT_EQ(preview({"tallyglass", "--render-preview", "out"})->outputDirectory, "out");
    // An empty word after the flag is taken as the folder as it stands.
    EXPECT_EQ(preview({"tallyglass", "--render-preview", ""})->outputDirectory, "");
    // The word after the flag is the folder even when it is the flag itself.
    EXPECT_EQ(preview({"tallyglass", "--render-preview", "--render-preview"})->outputDirectory, "--render-preview");
    // No preview when the flag has no word after it, when the flag is absent, or when there are no
    // arguments at all.
    EXPECT_EQ(preview({"tallyglass", "--render-preview"}), std::nullopt);
    EXPECT_EQ(preview({"tallyglass", "out"}), std::nullopt);
    EXPECT_EQ(preview({}), std::nullopt);
}

}  // namespace
}  // namespace tallyglass
