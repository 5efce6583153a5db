// Every state of the provider card drawn at the panel's column width in every theme, on
// the panel's background. With TALLYGLASS_RENDER_DIR set the images are kept for a look.

#include "ProviderCardTestKit.h"
#include "QuotaCardTestFixtures.h"
#include "RenderHarness.h"

#include "ui/card/GitHubTokenEntry.h"
#include "ui/card/GitHubTokenField.h"
#include "ui/card/LoadingRows.h"
#include "ui/controls/Shimmer.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace tallyglass {
namespace {

using test::pumpUntil;

std::vector<ProviderSnapshot> fixtureSnapshots() {
    std::ifstream file(std::string(TALLYGLASS_FIXTURES) + "/ui/provider-cards.json");
    std::stringstream text;
    text << file.rdbuf();
    auto snapshots = ProviderSnapshot::arrayFromJSONText(text.str());
    if (!snapshots) throw std::runtime_error("unreadable provider-card fixture");
    return *snapshots;
}

const ProviderSnapshot& snapshotFor(const std::vector<ProviderSnapshot>& all, ProviderID id) {
    for (const auto& s : all) {
        if (s.provider == id) return s;
    }
    throw std::out_of_range("no snapshot");
}

class ProviderCardRenderTest : public test::PinnedDateTexts, public test::ProviderCardTestBase {
protected:
    struct State {
        const char* name;
        ProviderID provider;
        bool preview = false;
        // Brings the model (and the hosted card) into the state.
        std::function<void(ProviderCardRenderTest&, AppModel&, ProviderCard&)> setUp;
    };

    // Renders the state's card 364 points wide on the panel's backdrop.
    void render(const State& state, AppTheme theme) {
        SCOPED_TRACE(std::string(state.name) + " / " + std::string(rawValue(theme)));
        const auto all = fixtureSnapshots();
        std::unique_ptr<AppModel> model =
            state.preview
                ? makeModel({}, all)
                : makeModel({ProviderID::claude, ProviderID::copilot, ProviderID::cursor, ProviderID::openai});
        auto hosted = host(*model, state.provider, theme);
        hosted.root->resize(400, 600);
        hosted.root->show();
        ASSERT_TRUE(settled(*hosted.card));
        if (state.setUp) state.setUp(*this, *model, *hosted.card);
        ASSERT_TRUE(settled(*hosted.card));

        const QImage image = test::renderWidget(*hosted.root, 400);
        ASSERT_FALSE(image.isNull());
        test::keepRender(image, QStringLiteral("provider-card-%1-%2")
                                    .arg(QString::fromUtf8(state.name), QString::fromUtf8(rawValue(theme).data())));

        // The card takes exactly the height it asked for, and nothing in it sticks out of
        // the column.
        EXPECT_EQ(hosted.card->width(), 364);
        EXPECT_EQ(hosted.card->height(), hosted.card->heightForWidth(364));
        for (const QWidget* child : hosted.card->findChildren<QWidget*>()) {
            if (!child->isVisibleTo(hosted.card) || child->isWindow()) continue;
            const QRect r(child->mapTo(hosted.card, QPoint(0, 0)), child->size());
            EXPECT_GE(r.left(), 0) << child->metaObject()->className();
            EXPECT_LE(r.right(), 363) << child->metaObject()->className();
            EXPECT_LE(r.bottom(), hosted.card->height() - 1) << child->metaObject()->className();
        }
        hosted.card->hide();  // stop any shimmer before the model goes
    }
};

TEST_F(ProviderCardRenderTest, EveryStateInEveryTheme) {
    const auto all = fixtureSnapshots();
    const std::vector<State> states = {
        {"invitation", ProviderID::claude, false, {}},
        {"token-entry", ProviderID::copilot, false,
         [](auto&, AppModel&, ProviderCard& card) {
             auto* entry = qobject_cast<GitHubTokenEntry*>(card.body());
             ASSERT_NE(entry, nullptr);
             entry->field()->lineEdit()->setText(QStringLiteral("ghp_1234567890"));
         }},
        {"token-entry-empty", ProviderID::copilot, false, {}},
        {"loading", ProviderID::cursor, false,
         [](auto&, AppModel& model, ProviderCard& card) {
             model.refresh(ProviderID::cursor);
             auto* rows = qobject_cast<LoadingRows*>(card.body());
             ASSERT_NE(rows, nullptr);
             // Catch the band in the middle of its sweep.
             ASSERT_TRUE(pumpUntil([&] { return rows->shimmer()->phase() > 0.05 && rows->shimmer()->phase() < 0.3; }));
         }},
        {"error", ProviderID::openai, false,
         [](auto& self, AppModel& model, ProviderCard&) {
             self.fail(model, ProviderID::openai, ProviderError::serverError(502));
         }},
        {"stale", ProviderID::claude, false,
         [&all](auto& self, AppModel& model, ProviderCard&) {
             self.succeed(model, ProviderID::claude, snapshotFor(all, ProviderID::claude));
             self.fail(model, ProviderID::claude,
                       ProviderError::network("The Internet connection appears to be offline."));
         }},
        {"auth", ProviderID::claude, false,
         [](auto& self, AppModel& model, ProviderCard&) {
             self.fail(
                 model, ProviderID::claude,
                 ProviderError::authRequired("Your Claude session has expired. Sign in again to keep tracking usage."));
         }},
        {"copilot-auth", ProviderID::copilot, false,
         [](auto& self, AppModel& model, ProviderCard&) {
             self.keyring->store("github.pat", "ghp_rejected");
             self.fail(model, ProviderID::copilot, ProviderError::authRequired("GitHub rejected the token."));
         }},
        {"copilot-snapshot", ProviderID::copilot, false,
         [&all](auto& self, AppModel& model, ProviderCard&) {
             self.keyring->store("github.pat", "ghp_good");
             self.succeed(model, ProviderID::copilot, snapshotFor(all, ProviderID::copilot));
         }},
        {"via-claude-code", ProviderID::claude, false,
         [&all](auto& self, AppModel& model, ProviderCard&) {
             *self.toolSignIn = SignInSourceKind::claudeCode;
             self.succeed(model, ProviderID::claude, snapshotFor(all, ProviderID::claude));
         }},
        {"preview-claude", ProviderID::claude, true, {}},
        {"preview-copilot", ProviderID::copilot, true, {}},
        {"no-quota", ProviderID::cursor, true, {}},
    };
    for (const State& state : states) {
        for (AppTheme theme : allAppThemes) {
            keyring = std::make_shared<test::FakeKeyring>();
            freshSettings();
            render(state, theme);
        }
    }
}

}  // namespace
}  // namespace tallyglass
