// How the preview run reads its options: first occurrence only, the value must follow the
// flag, commas split, empty pieces go, nothing is trimmed, argument 0 counts.

#include "tools/PreviewArguments.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tallyglass {
namespace {

using Arguments = std::vector<std::string>;
using Pieces = std::vector<std::string>;

// Each row is a command line and the pieces `list` must give for "--themes"; the function only
// splits, so unknown names such as "nope" stay in the result.
TEST(PreviewArguments, ListAfterFlag) {
    struct Row {
        Arguments arguments;
        Pieces pieces;
    };
    // The "--providers" row shows the word after the flag is taken as-is even when it is itself a
    // flag, and the empty row shows an empty argument list gives no pieces.
    const Row rows[] = {
        {{"tallyglass", "--themes", "aurora,graphite"}, {"aurora", "graphite"}},
        {{"tallyglass", "--themes", "aurora,,nope,"}, {"aurora", "nope"}},
        {{"tallyglass", "--themes", ",,"}, {}},
        {{"tallyglass", "--themes", " aurora , graphite"}, {" aurora ", " graphite"}},
        {{"tallyglass", "--themes", "aurora", "--themes", "graphite"}, {"aurora"}},
        {{"tallyglass", "--themes"}, {}},
        {{"tallyglass", "--Themes", "aurora"}, {}},
        {{"tallyglass", "--themes=aurora"}, {}},
        {{"--themes", "aurora"}, {"aurora"}},
        {{"tallyglass", "--themes", "--providers", "claude"}, {"--providers"}},
        {{}, {}},
    };
    for (const Row& row : rows) {
        // The arguments go into the failure message so a failing row can be told apart from the
        // others.
        EXPECT_EQ(PreviewArguments::list("--themes", row.arguments), row.pieces)
            << ::testing::PrintToString(row.arguments);
    }
}

// The value is the next argument exactly: an empty string is still a value, and only a missing
// next argument gives nullopt.
TEST(PreviewArguments, ValueAfterFlag) {
    EXPECT_EQ(PreviewArguments::value("--render-preview", {"tallyglass", "--render-preview", "out"}), "out");
    EXPECT_EQ(PreviewArguments::value("--render-preview", {"tallyglass", "--render-preview", ""}), "");
    EXPECT_EQ(PreviewArguments::value("--render-preview", {"tallyglass", "--render-preview"}), std::nullopt);
    EXPECT_EQ(PreviewArguments::value("--render-preview", {"tallyglass", "--render-preview", "--render-preview"}),
              "--render-preview");
    EXPECT_EQ(PreviewArguments::value("--render-preview", {"tallyglass", "out"}), std::nullopt);
}

}  // namespace
}  // namespace tallyglass
