// The provider card on a live model: the body and banner it shows for each state of its
// service, how it keeps a snapshot on screen while it waits for the keyring, the actions
// menu, and the Copilot token's way from the field to a refresh.

#include "ProviderCardTestKit.h"

#include "ui/card/ErrorBanner.h"
#include "ui/card/GitHubTokenEntry.h"
#include "ui/card/GitHubTokenField.h"
#include "ui/card/LoadingRows.h"
#include "ui/card/PlanBadge.h"
#include "ui/card/ProviderActionsMenu.h"
#include "ui/card/ProviderActionsPopup.h"
#include "ui/card/ProviderCardIdentity.h"
#include "ui/card/ProviderInvitation.h"
#include "ui/card/SnapshotView.h"
#include "ui/controls/CapsuleButton.h"
#include "ui/controls/PanelText.h"
#include "ui/controls/PlainTextButton.h"
#include "ui/controls/Shimmer.h"
#include "ui/controls/SymbolView.h"
#include "ui/quota/QuotaCard.h"
#include "ui/theme/Semantic.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace tallyglass {
namespace {

using test::pumpUntil;
using test::snapshotOf;

class ProviderCardTest : public ::testing::Test, public test::ProviderCardTestBase {};

std::vector<QString> texts(const std::vector<ProviderActionsMenu::Item>& items) {
    std::vector<QString> result;
    for (const auto& item : items)
        result.push_back(item.text + (item.destructive ? QStringLiteral(" (destructive)") : QString()));
    return result;
}

void trigger(const ProviderCard& card, const QString& text) {
    for (const auto& item : card.actionItems()) {
        if (item.text == text) return item.action();
    }
    ADD_FAILURE() << "no item " << text.toStdString();
}

TEST_F(ProviderCardTest, NeverConnectedServicesInviteAndCopilotAsksForItsToken) {
    auto model = makeModel();
    auto claude = host(*model, ProviderID::claude);
    EXPECT_EQ(claude.card->bodyKind(), ProviderCardBody::invitation);
    EXPECT_EQ(claude.card->banner(), nullptr);
    EXPECT_FALSE(claude.card->identity()->planBadge()->isVisibleTo(claude.card));
    auto* invitation = qobject_cast<ProviderInvitation*>(claude.card->body());
    ASSERT_NE(invitation, nullptr);
    EXPECT_EQ(ProviderInvitation::title(ProviderID::claude), QStringLiteral("Claude isn't connected"));
    EXPECT_EQ(ProviderInvitation::title(ProviderID::openai), QStringLiteral("ChatGPT isn't connected"));
    EXPECT_TRUE(QString::fromUtf8(ProviderInvitation::hint).endsWith(QStringLiteral("nothing leaves your computer.")));

    // "Connect" asks the shell for the sign-in window.
    std::vector<ProviderID> signIns;
    model->setPresentSignIn([&](ProviderID id, SignInCompletion) { signIns.push_back(id); });
    invitation->connectButton()->click();
    EXPECT_EQ(signIns, std::vector<ProviderID>{ProviderID::claude});

    auto copilot = host(*model, ProviderID::copilot);
    ASSERT_TRUE(settled(*copilot.card));
    EXPECT_EQ(copilot.card->bodyKind(), ProviderCardBody::tokenEntry);
    EXPECT_NE(qobject_cast<GitHubTokenEntry*>(copilot.card->body()), nullptr);
    EXPECT_EQ(copilot.card->banner(), nullptr);
}

TEST_F(ProviderCardTest, LoadingShowsShimmeringRowsUntilTheFirstSnapshotThenKeepsIt) {
    auto model = makeModel({ProviderID::cursor});
    auto hosted = host(*model, ProviderID::cursor);
    hosted.root->show();

    model->refresh(ProviderID::cursor);
    ASSERT_EQ(hosted.card->bodyKind(), ProviderCardBody::loadingRows);
    EXPECT_EQ(hosted.card->banner(), nullptr);
    auto* rows = qobject_cast<LoadingRows*>(hosted.card->body());
    ASSERT_NE(rows, nullptr);
    EXPECT_TRUE(rows->shimmer()->isRunning());
    const double before = rows->shimmer()->phase();
    EXPECT_TRUE(pumpUntil([&] { return rows->shimmer()->phase() != before; }));
    // Hidden rows cost nothing: the sweep pauses, and resumes where it was.
    hosted.root->hide();
    EXPECT_FALSE(rows->shimmer()->isRunning());
    hosted.root->show();
    EXPECT_TRUE(rows->shimmer()->isRunning());

    ASSERT_TRUE(pumpUntil([&] { return fakes[ProviderID::cursor]->calls() == 1; }));
    fakes[ProviderID::cursor]->succeed(0, snapshotOf(ProviderID::cursor, 0.25, clock->current));
    ASSERT_TRUE(pumpUntil([&] { return hosted.card->bodyKind() == ProviderCardBody::snapshot; }));
    auto* view = qobject_cast<SnapshotView*>(hosted.card->body());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->quotaCards().size(), 1u);
    QuotaCard* card = view->quotaCards()[0];
    EXPECT_EQ(hosted.card->identity()->planBadge()->plan(), QStringLiteral("Pro"));

    // A refresh keeps the same view and the same quota card, which takes the new figures.
    model->refresh(ProviderID::cursor);
    EXPECT_EQ(hosted.card->bodyKind(), ProviderCardBody::snapshot);
    ASSERT_TRUE(pumpUntil([&] { return fakes[ProviderID::cursor]->calls() == 2; }));
    fakes[ProviderID::cursor]->succeed(1, snapshotOf(ProviderID::cursor, 0.5, clock->current));
    ASSERT_TRUE(pumpUntil([&] { return !model->status(ProviderID::cursor).isLoading; }));
    EXPECT_EQ(hosted.card->body(), view);
    ASSERT_EQ(view->quotaCards().size(), 1u);
    EXPECT_EQ(view->quotaCards()[0], card);
    EXPECT_EQ(card->window().usedFraction, 0.5);
}

TEST_F(ProviderCardTest, FailuresShowTheirBannerAboveWhatIsLeft) {
    auto model = makeModel({ProviderID::claude, ProviderID::openai});
    auto claude = host(*model, ProviderID::claude);
    std::vector<ProviderID> signIns;
    model->setPresentSignIn([&](ProviderID id, SignInCompletion) { signIns.push_back(id); });

    // Without an earlier snapshot, a failure with the sign-in in hand: the triangle, in the
    // critical colour, and nothing below it — the service is connected, and an invitation
    // to connect would say it is not.
    fail(*model, ProviderID::claude, ProviderError::serverError(503));
    ErrorBanner* banner = claude.card->banner();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->message(), QString::fromStdString(*model->status(ProviderID::claude).error));
    EXPECT_FALSE(banner->isStale());
    EXPECT_EQ(banner->symbolName(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(banner->colour(), Semantic::critical());
    EXPECT_EQ(banner->reconnectButton(), nullptr);
    EXPECT_EQ(claude.card->bodyKind(), ProviderCardBody::nothing);

    // Over an earlier snapshot: the clock, "Showing last known data", and the snapshot.
    succeed(*model, ProviderID::claude, snapshotOf(ProviderID::claude, 0.3, clock->current));
    EXPECT_EQ(claude.card->banner(), nullptr);
    fail(*model, ProviderID::claude, ProviderError::network("The network connection was lost."));
    banner = claude.card->banner();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isStale());
    EXPECT_EQ(banner->symbolName(), QStringLiteral("clock.badge.exclamationmark"));
    EXPECT_EQ(claude.card->bodyKind(), ProviderCardBody::snapshot);

    // A refused session: the warning colour and a "Reconnect" that opens the sign-in.
    fail(*model, ProviderID::claude, ProviderError::authRequired("Sign in to Claude again."));
    banner = claude.card->banner();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isAuth());
    EXPECT_EQ(banner->colour(), Semantic::warning());
    ASSERT_NE(banner->reconnectButton(), nullptr);
    banner->reconnectButton()->click();
    EXPECT_EQ(signIns, std::vector<ProviderID>{ProviderID::claude});

    // However long the service's own words, the instruction after them is laid out whole.
    const std::string instruction = "click Connect to sign in again.";
    std::string vendor;
    for (int i = 0; i < 300; ++i) vendor += "word ";
    vendor += "https://status.example.com/incidents/" + std::string(120, 'a') + " ";  // wider than the card
    fail(*model, ProviderID::claude, ProviderError::authRequired(vendor + "\u2014 " + instruction));
    const QImage image = test::renderWidget(*claude.root, 400);
    test::keepRender(image, QStringLiteral("card-long-error"));
    banner = claude.card->banner();
    ASSERT_NE(banner, nullptr);
    const QList<PanelText*> texts = banner->findChildren<PanelText*>();
    ASSERT_FALSE(texts.isEmpty());
    PanelText* message = texts.last();
    EXPECT_TRUE(message->text().endsWith(QString::fromStdString(instruction)));
    EXPECT_GE(message->height(), message->heightForWidth(message->width()));
    EXPECT_LE(banner->geometry().bottom(), claude.card->height());
    EXPECT_LE(message->mapTo(claude.card, QPoint(message->width(), 0)).x(), claude.card->width());
    EXPECT_EQ(claude.card->width(), 364);
}

TEST_F(ProviderCardTest, CopilotAuthFailureWithAStoredTokenOffersTheTokenEntryNotReconnect) {
    keyring->store("github.pat", "ghp_old");
    auto model = makeModel({ProviderID::copilot});
    auto hosted = host(*model, ProviderID::copilot);
    fail(*model, ProviderID::copilot, ProviderError::authRequired("The token was rejected."));
    ASSERT_TRUE(settled(*hosted.card));
    ASSERT_NE(hosted.card->banner(), nullptr);
    EXPECT_TRUE(hosted.card->banner()->isAuth());
    EXPECT_EQ(hosted.card->banner()->reconnectButton(), nullptr);
    EXPECT_EQ(hosted.card->bodyKind(), ProviderCardBody::tokenEntry);
}

TEST_F(ProviderCardTest, PreviewCopilotShowsItsSnapshotWithAStaticGlyphAndNeverTouchesTheKeyring) {
    auto model = makeModel({}, std::vector<ProviderSnapshot>{snapshotOf(ProviderID::copilot, 0.4, clock->current)});
    auto hosted = host(*model, ProviderID::copilot);
    EXPECT_EQ(hosted.card->bodyKind(), ProviderCardBody::snapshot);
    EXPECT_FALSE(hosted.card->needsGitHubToken());
    EXPECT_EQ(hosted.card->tokenPresence(), nullptr);
    EXPECT_EQ(hosted.card->identity()->actionsMenu(), nullptr);
    ASSERT_NE(hosted.card->identity()->staticActions(), nullptr);
    EXPECT_TRUE(hosted.card->identity()->staticActions()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // A read started on showing (or from a call it queued) would still be running or
    // would have given an answer by now.
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->gitHubToken().isReading());
    EXPECT_EQ(model->gitHubToken().presence(), GitHubToken::Presence::unknown);
    EXPECT_EQ(keyring->reads(), 0);
}

TEST_F(ProviderCardTest, WhileTheKeyringAnswersASnapshotStaysOnScreen) {
    // A Copilot snapshot cached from an earlier run is on screen at once.
    auto seed = makeModel({ProviderID::copilot});
    succeed(*seed, ProviderID::copilot, snapshotOf(ProviderID::copilot, 0.2, clock->current));
    seed.reset();

    keyring->holdReads(true);
    auto model = makeModel();
    auto hosted = host(*model, ProviderID::copilot);
    ASSERT_TRUE(pumpUntil([&] { return keyring->reads() == 1; }));
    EXPECT_EQ(hosted.card->bodyKind(), ProviderCardBody::snapshot);
    EXPECT_FALSE(hosted.card->needsGitHubToken());
    // No Disconnect until the keyring says there is something to disconnect.
    EXPECT_EQ(texts(hosted.card->actionItems()), std::vector<QString>{QStringLiteral("Open dashboard")});

    // The keyring holds no token after all: the card asks for one.
    keyring->holdReads(false);
    ASSERT_TRUE(settled(*hosted.card));
    EXPECT_EQ(hosted.card->bodyKind(), ProviderCardBody::tokenEntry);
}

TEST_F(ProviderCardTest, ACardDestroyedWhileTheKeyringIsSlowIsNeverReached) {
    keyring->holdReads(true);
    auto model = makeModel();
    {
        auto hosted = host(*model, ProviderID::copilot);
        ASSERT_TRUE(pumpUntil([&] { return keyring->reads() == 1; }));
    }
    keyring->holdReads(false);
    // The answer arrives for a card that is gone; nothing happens.
    EXPECT_TRUE(pumpUntil([&] { return !model->gitHubToken().isReading(); }));
}

TEST_F(ProviderCardTest, ActionsMenuItemsFollowTheServiceState) {
    const QString open = QStringLiteral("Open dashboard");
    const QString reconnect = QStringLiteral("Reconnect");
    const QString disconnect = QStringLiteral("Disconnect (destructive)");
    auto model = makeModel({ProviderID::claude, ProviderID::copilot});

    auto claude = host(*model, ProviderID::claude);
    EXPECT_EQ(texts(claude.card->actionItems()), std::vector<QString>{open});
    succeed(*model, ProviderID::claude, snapshotOf(ProviderID::claude, 0.1, clock->current));
    EXPECT_EQ(texts(claude.card->actionItems()), (std::vector<QString>{open, reconnect, disconnect}));

    trigger(*claude.card, QStringLiteral("Open dashboard"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString().toStdString(), dashboardURL(ProviderID::claude));

    // The menu opens with the same items, the destructive one marked for its colour.
    ProviderActionsMenu* menu = claude.card->identity()->actionsMenu();
    ASSERT_NE(menu, nullptr);
    menu->rebuildItems();
    const QList<QAction*> actions = menu->popup()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_FALSE(actions[1]->property(ProviderActionsPopup::destructiveProperty).toBool());
    EXPECT_TRUE(actions[2]->property(ProviderActionsPopup::destructiveProperty).toBool());

    // Disconnect forgets the service: back to the invitation.
    actions[2]->trigger();
    ASSERT_TRUE(pumpUntil([&] { return claude.card->bodyKind() == ProviderCardBody::invitation; }));
    EXPECT_EQ(texts(claude.card->actionItems()), std::vector<QString>{open});

    // Copilot offers Disconnect exactly while a token can be read.
    auto copilot = host(*model, ProviderID::copilot);
    ASSERT_TRUE(settled(*copilot.card));
    EXPECT_EQ(texts(copilot.card->actionItems()), std::vector<QString>{open});
    keyring->store("github.pat", "ghp_x");
    // Every Copilot status change reads the keyring again.
    fail(*model, ProviderID::copilot, ProviderError::network("offline"));
    ASSERT_TRUE(pumpUntil([&] { return texts(copilot.card->actionItems()).size() == 2; }));
    EXPECT_EQ(texts(copilot.card->actionItems()), (std::vector<QString>{open, disconnect}));

    trigger(*copilot.card, QStringLiteral("Disconnect"));
    ASSERT_TRUE(pumpUntil([&] { return !keyring->removals().empty(); }));
    EXPECT_EQ(keyring->removals(), std::vector<std::string>{"github.pat"});
    ASSERT_TRUE(pumpUntil([&] { return texts(copilot.card->actionItems()).size() == 1; }));
    EXPECT_EQ(copilot.card->bodyKind(), ProviderCardBody::tokenEntry);
}

TEST_F(ProviderCardTest, TokenEntryIgnoresBlankInputAndSendsATrimmedToken) {
    auto model = makeModel({ProviderID::copilot});
    auto hosted = host(*model, ProviderID::copilot);
    hosted.root->show();
    ASSERT_TRUE(settled(*hosted.card));
    auto* entry = qobject_cast<GitHubTokenEntry*>(hosted.card->body());
    ASSERT_NE(entry, nullptr);
    QLineEdit* field = entry->field()->lineEdit();
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("ghp_\u2026"));

    // Only the word "copilot" is bold, and no asterisk shows.
    EXPECT_FALSE(entry->hint()->text().contains(u'*'));
    const qsizetype at = entry->hint()->text().indexOf(QStringLiteral("copilot"));
    EXPECT_EQ(entry->hint()->boldRuns(), (QList<QPair<int, int>>{{int(at), 7}}));

    // Blank: disabled, dimmed, and Return does nothing.
    EXPECT_FALSE(entry->connectButton()->isEnabled());
    field->setText(QStringLiteral("  \t "));  // typed, Tab would move the focus
    EXPECT_FALSE(entry->connectButton()->isEnabled());
    EXPECT_DOUBLE_EQ(entry->connectButton()->drawnOpacity(), 0.45);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), QStringLiteral("  \t "));

    // A token: Return stores it trimmed, empties the field at once, refreshes Copilot and
    // starts its loop.
    field->clear();
    field->setText(QStringLiteral(" ghp_abc123 \n"));  // pasted from a terminal
    EXPECT_TRUE(entry->connectButton()->isEnabled());
    EXPECT_DOUBLE_EQ(entry->connectButton()->drawnOpacity(), 1.0);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(field->text().isEmpty());
    ASSERT_TRUE(pumpUntil([&] { return fakes[ProviderID::copilot]->calls() == 1; }));
    // Writes run in the order asked for, so a save of the blank text would come first here.
    EXPECT_EQ(keyring->saves(), (std::vector<std::pair<std::string, std::string>>{{"github.pat", "ghp_abc123"}}));
    fakes[ProviderID::copilot]->succeed(0, snapshotOf(ProviderID::copilot, 0.1, clock->current));
    ASSERT_TRUE(pumpUntil([&] { return hosted.card->bodyKind() == ProviderCardBody::snapshot; }));
    EXPECT_EQ(clock->pendingPauses(), std::vector<double>{300});
}

TEST_F(ProviderCardTest, ASavedTokenIsRefreshedEvenWhenTheCardIsGoneFirst) {
    auto model = makeModel({ProviderID::copilot});
    {
        auto hosted = host(*model, ProviderID::copilot);
        ASSERT_TRUE(settled(*hosted.card));
        auto* entry = qobject_cast<GitHubTokenEntry*>(hosted.card->body());
        ASSERT_NE(entry, nullptr);
        entry->field()->lineEdit()->setText(QStringLiteral("ghp_switch"));
        entry->save();
    }
    ASSERT_TRUE(pumpUntil([&] { return fakes[ProviderID::copilot]->calls() == 1; }));
    EXPECT_EQ(keyring->saves().size(), 1u);
}

TEST_F(ProviderCardTest, CreateATokenLinkOpensGitHubsTokenPage) {
    auto model = makeModel();
    auto hosted = host(*model, ProviderID::copilot);
    ASSERT_TRUE(settled(*hosted.card));
    auto* entry = qobject_cast<GitHubTokenEntry*>(hosted.card->body());
    ASSERT_NE(entry, nullptr);
    entry->createTokenLink()->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(QUrl::FullyEncoded),
              QStringLiteral("https://github.com/settings/tokens/new?scopes=copilot,read:user&description=Tallyglass"));
}

TEST_F(ProviderCardTest, HeightForWidthIsTheLaidOutHeightAndFollowsTheBody) {
    auto model = makeModel({ProviderID::claude});
    auto hosted = host(*model, ProviderID::claude);
    hosted.root->resize(400, 10);
    hosted.root->show();
    const auto laidOut = [&] {
        const int wanted = hosted.card->heightForWidth(364);
        hosted.root->resize(400, wanted + 36);
        hosted.root->layout()->activate();
        return std::pair{wanted, hosted.card->height()};
    };
    const auto [idle, idleShown] = laidOut();
    EXPECT_EQ(idle, idleShown);
    EXPECT_EQ(hosted.card->width(), 364);

    succeed(*model, ProviderID::claude, snapshotOf(ProviderID::claude, 0.3, clock->current));
    const auto [withSnapshot, shown] = laidOut();
    EXPECT_EQ(withSnapshot, shown);
    EXPECT_NE(withSnapshot, idle);
    EXPECT_EQ(hosted.card->sizeHint().height(), hosted.card->heightForWidth(364));
}

// A browser profile that is signed in to the service is offered beside "Connect" (here a
// Chromium profile written by the real browser); taking it stores its session and
// refreshes the service.
TEST_F(ProviderCardTest, OffersTheSignInOfTheUsersOwnBrowser) {
    namespace fs = std::filesystem;
    const fs::path chromium = browserHome / ".config" / "chromium";
    fs::create_directories(chromium / "Default");
    std::ofstream(chromium / "Local State") << R"({"profile":{"info_cache":{"Default":{"name":"Person 1"}}}})";
    fs::copy_file(fs::path(TALLYGLASS_FIXTURES) / "browsers" / "chromium-v10" / "Cookies",
                  chromium / "Default" / "Cookies");

    auto model = makeModel({ProviderID::claude});
    auto claude = host(*model, ProviderID::claude);
    const auto offers = [&] {
        auto* invitation = qobject_cast<ProviderInvitation*>(claude.card->body());
        return invitation == nullptr ? std::vector<PlainTextButton*>{} : invitation->offerButtons();
    };
    ASSERT_TRUE(pumpUntil([&] { return offers().size() == 1; }));
    EXPECT_EQ(offers()[0]->text(), QStringLiteral("Use sign-in from Chromium (Person 1)"));

    offers()[0]->click();
    ASSERT_TRUE(pumpUntil([&] { return fakes.at(ProviderID::claude)->calls() > 0; }));
    EXPECT_EQ(cookies.value("sessionKey", "https://claude.ai/"), "sk-ant-sid01-fixture-claude-session");
    EXPECT_NE(cookies.userAgent(ProviderID::claude).find("Chrome/"), std::string::npos);
}

}  // namespace
}  // namespace tallyglass
