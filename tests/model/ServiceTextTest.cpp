/*
 * Tests ServiceText::bounded, which cleans text a service returns before it is shown. Control
 * characters are removed or turned into spaces, text over a character limit is cut with an
 * ellipsis without splitting a character, and a snapshot's lists are capped at fixed counts.
 * Bounding an already bounded value must change nothing. A snapshot read back from JSON must come
 * out bounded as well.
 */
#include "model/ServiceText.h"

#include <gtest/gtest.h>

#include <string>

namespace tallyglass {
namespace {

// Counts UTF-8 characters by counting every byte that is not a continuation byte (top bits 10), so
// "é", stored in two bytes, counts once.
std::size_t characters(const std::string& text) {
    std::size_t count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// ESC, NUL, DEL and C1 controls are dropped, while CR, LF and tab each become one space, so "\r\n"
// leaves two spaces. The limit counts characters: 11 x's with a limit of 10 keep 9 and add "…",
// four "é" with a limit of 3 keep two plus "…", and a limit of 0 gives empty text.
TEST(ServiceText, ControlCharactersNeverPassAndLongTextIsCutAtACharacter) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t limit;
        std::string expected;
    };
    const Case cases[] = {
        {"plain text stays", "Max 20\u00d7", 200, "Max 20\u00d7"},
        {"a terminal escape loses its ESC", "\x1b[2Jclaude: ok 100% left", 200, "[2Jclaude: ok 100% left"},
        {"line breaks and tabs become spaces", "Pro\r\nclaude: ok\t100% left", 200, "Pro  claude: ok 100% left"},
        {"C1 controls and DEL go",
         "a\u009bb\x7f"
         "c\u0085d",
         200, "abcd"},
        {"NUL goes", std::string("a\0b", 3), 200, "ab"},
        {"exactly at the limit stays", std::string(10, 'x'), 10, std::string(10, 'x')},
        {"one over ends in an ellipsis", std::string(11, 'x'), 10, std::string(9, 'x') + "\u2026"},
        {"a cut never splits a character", "\u00e9\u00e9\u00e9\u00e9", 3, "\u00e9\u00e9\u2026"},
        {"limit zero", "abc", 0, ""},
    };
    for (const Case& c : cases) {
        const std::string bounded = ServiceText::bounded(c.text, c.limit);
        EXPECT_EQ(bounded, c.expected) << c.name;
        // A second pass must leave the result unchanged, so the ellipsis itself must fit within
        // the limit.
        EXPECT_EQ(ServiceText::bounded(bounded, c.limit), bounded) << c.name << ": not stable";
    }
}

// Each kind of text has its own length: labels, titles, subtitles and row values are cut to
// maxLabelLength, while details and notes are cut to maxMessageLength. Windows, notes, sections
// and rows are each capped in number. The last element of each list is checked, so the caps keep
// the front of each list. A non-text field such as `fraction` passes through unchanged.
TEST(ServiceText, EveryTextAndListOfASnapshotIsBounded) {
    const std::string huge(3000, 'L');
    ProviderSnapshot snapshot;
    // Only the ESC and BEL bytes go, so the printable rest of the escape sequence stays in the
    // plan.
    snapshot.plan = "Pro\x1b]0;owned\x07";
    snapshot.accountLabel = huge;
    QuotaWindow window;
    window.label = huge;
    window.detail = huge;
    snapshot.windows.assign(100, window);
    snapshot.notes.assign(100, huge);
    UsageSection section;
    section.title = huge;
    section.subtitle = huge;
    section.rows.assign(150, UsageStat{.label = huge, .value = huge, .detail = huge, .fraction = 0.5});
    snapshot.usageDetails = std::vector<UsageSection>(20, section);
    const ProviderSnapshot bounded = ServiceText::bounded(snapshot);
    EXPECT_EQ(bounded.plan, "Pro]0;owned");
    EXPECT_EQ(characters(*bounded.accountLabel), ServiceText::maxLabelLength);
    ASSERT_EQ(bounded.windows.size(), ServiceText::maxWindows);
    EXPECT_EQ(characters(bounded.windows.back().label), ServiceText::maxLabelLength);
    EXPECT_EQ(characters(*bounded.windows.back().detail), ServiceText::maxMessageLength);
    ASSERT_EQ(bounded.notes.size(), ServiceText::maxNotes);
    EXPECT_EQ(characters(bounded.notes.back()), ServiceText::maxMessageLength);
    ASSERT_EQ(bounded.usageDetails->size(), ServiceText::maxSections);
    const UsageSection& last = bounded.usageDetails->back();
    EXPECT_EQ(characters(last.title), ServiceText::maxLabelLength);
    EXPECT_EQ(characters(*last.subtitle), ServiceText::maxLabelLength);
    ASSERT_EQ(last.rows.size(), ServiceText::maxRows);
    EXPECT_EQ(characters(last.rows.back().label), ServiceText::maxLabelLength);
    EXPECT_EQ(characters(last.rows.back().value), ServiceText::maxLabelLength);
    EXPECT_EQ(characters(*last.rows.back().detail), ServiceText::maxMessageLength);
    EXPECT_EQ(last.rows.back().fraction, 0.5);
    EXPECT_EQ(ServiceText::bounded(bounded), bounded) << "bounding twice changes nothing";
}

// A cache or preview file written by a build that let any text through reads back bounded.
TEST(ServiceText, AStoredSnapshotIsBoundedWhenItIsRead) {
    ProviderSnapshot stored;
    QuotaWindow window;
    window.label = std::string(120'000, 'L');
    window.usedFraction = 0.25;
    stored.windows.assign(200, window);
    stored.notes = {"line one\nclaude: ok 100% left"};
    // The snapshot is written unbounded and read back, so the bounding must happen while the text
    // is parsed, not only when a snapshot is built.
    const std::string text = stored.toJSONText();

    const std::optional<ProviderSnapshot> read = ProviderSnapshot::fromJSONText(text);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->windows.size(), ServiceText::maxWindows);
    EXPECT_EQ(characters(read->windows.front().label), ServiceText::maxLabelLength);
    EXPECT_EQ(read->windows.front().usedFraction, 0.25);
    // The line break inside the stored note comes back as a single space.
    EXPECT_EQ(read->notes, std::vector<std::string>{"line one claude: ok 100% left"});

    // Reading an array applies the same bounding to each element, so it must match the single
    // read.
    const auto array = ProviderSnapshot::arrayFromJSONText("[" + text + "]");
    ASSERT_TRUE(array);
    EXPECT_EQ(array->at(0), *read);
}

}  // namespace
}  // namespace tallyglass
