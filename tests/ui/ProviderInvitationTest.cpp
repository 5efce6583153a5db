/*
 * Checks how PanelText turns backtick and double-asterisk markup into plain text with separate
 * code and bold runs. It also checks that each provider's invitation tool line shows its command
 * as a single code run, and that the line has no break left near its end except before the closing
 * dash.
 */
#include "ui/card/ProviderInvitation.h"
#include "ui/controls/PanelText.h"
#include "ui/theme/Fonts.h"

#include <gtest/gtest.h>

#include <memory>

namespace tallyglass {
namespace {

TEST(PanelTextMarkupTest, CodeRunsKeepTogetherBesideBoldAndUnpairedMarkersStay) {
    const std::unique_ptr<PanelText> text(
        PanelText::fromMarkup(QStringLiteral("Run `gh auth login` or **paste** a token; a lone ` stays"),
                              Fonts::inter(11), tokenColour(&ThemeTokens::ink)));
    // Each paired marker is stripped. Spaces inside a code run become no-break spaces, so the
    // command wraps as one word. The lone backtick has no partner and stays as written.
    EXPECT_EQ(text->text(), QStringLiteral("Run gh\u00a0auth\u00a0login or paste a token; a lone ` stays"));
    // "Run " is 4 characters, so the code run starts at 4. "gh auth login" is 13 characters,
    // counting its two no-break spaces.
    EXPECT_EQ(text->codeRuns(), (QList<QPair<int, int>>{{4, 13}}));
    // 4 + 13 for the command, plus " or " (4 characters), puts "paste" at 21; it is 5 characters
    // long.
    EXPECT_EQ(text->boldRuns(), (QList<QPair<int, int>>{{21, 5}}));
}

TEST(ProviderInvitationTest, TheToolLineShowsItsCommandAsCodeAndWrapsBeforeItsLastClause) {
    const struct {
        ProviderID provider;
        QString command;  // "" when the line names no command
    } rows[] = {
        {ProviderID::claude, QStringLiteral("claude")},
        {ProviderID::openai, QStringLiteral("codex\u00a0login")},
        {ProviderID::cursor, QString()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(rawValue(row.provider)));
        ProviderInvitation invitation(row.provider, {});
        const PanelText* line = invitation.toolLine();
        ASSERT_NE(line, nullptr);
        const QString& text = line->text();
        EXPECT_FALSE(text.contains(QLatin1Char('`')));
        QStringList commands;
        // Each run is a start and length into the stripped text, so the slices are the commands
        // exactly as drawn.
        for (const auto& [start, length] : line->codeRuns()) commands.append(text.mid(start, length));
        EXPECT_EQ(commands, row.command.isEmpty() ? QStringList() : QStringList{row.command});
        // The only place left to break near the end is before the dash: "up" never stands alone.
        EXPECT_TRUE(
            text.mid(text.lastIndexOf(QLatin1Char(' ')) + 1).startsWith(QStringLiteral("\u2014\u00a0tallyglass")));
    }
}

}  // namespace
}  // namespace tallyglass
