#pragma once

// Qt first, for moc (see cmake/Layer.cmake).
#include <QPointer>
#include <QWidget>

#include "model/ProviderID.h"
#include "model/ProviderTraits.h"
#include "ui/card/ProviderActionsMenu.h"
#include "ui/card/ProviderCardBody.h"
#include "ui/card/ProviderCardServices.h"
#include "ui/card/ProviderInvitation.h"

#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace tallyglass {

class ActivitySection;
class AppModel;
class ErrorBanner;
class GitHubToken;
class ProviderCardIdentity;
class ThemeScope;
struct ProviderStatus;

// Everything the panel shows about one service, below the provider rail: the identity
// row, an error banner when the last refresh failed, and one body — loading rows, the
// GitHub token entry, the invitation to connect, or the snapshot. Follows the model's
// status of its service and the theme of the ThemeScope above it.
//
// The panel builds a new card whenever the selected service changes, so local state (a
// half-typed token) never carries over to another service.
//
// The Copilot card asks the keyring whether a token is stored, on a worker thread; until
// the answer comes it assumes there is one, so a snapshot on screen stays there instead of
// flashing the token entry. It asks again after each Copilot status change, after a token
// was saved and after a disconnect.
class ProviderCard : public QWidget {
    Q_OBJECT

public:
    ProviderCard(AppModel& model, ProviderID providerID, QWidget* parent = nullptr);
    // With the keyring and browser of `services` instead of the system's.
    ProviderCard(AppModel& model, ProviderID providerID, ProviderCardServices services, QWidget* parent = nullptr);
    ~ProviderCard() override;

    ProviderID providerID() const { return providerID_; }

    // What the card shows now.
    ProviderCardBody bodyKind() const { return bodyKind_; }
    // The body widget (LoadingRows, GitHubTokenEntry, ProviderInvitation or SnapshotView);
    // null when the body is nothing.
    QWidget* body() const { return body_; }
    ErrorBanner* banner() const { return banner_; }
    ProviderCardIdentity* identity() const { return identity_; }
    // Copilot outside a preview only.
    const GitHubToken* tokenPresence() const { return presence_; }
    bool needsGitHubToken() const;
    // "Use sign-in from …" for each browser profile that holds this service's session.
    std::vector<ProviderInvitation::BrowserOffer> browserOffers();
    bool signsInWithToken() const { return traits(providerID_).signIn == SignInKind::token; }
    // The items of the actions menu as it would open now.
    std::vector<ProviderActionsMenu::Item> actionItems() const;
    // "Sign in with Automatic", then one item per sign-in found at the last refresh; none
    // while there is only one to choose from.
    std::vector<ProviderActionsMenu::Item> signInItems() const;
    // The plan badge's text: the plan, after "via <source>" when a tool's sign-in read it.
    static QString planText(const ProviderStatus& current);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    static constexpr int spacing = 16;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const ProviderStatus& status() const;
    void followModel();
    void updateBanner(const ProviderStatus& current);
    void replaceBody(ProviderCardBody kind, const ProviderStatus& status);
    QWidget* makeBody(ProviderCardBody kind, const ProviderStatus& status);
    void saveToken(std::string token);
    void disconnectService();
    void followThemeScope();

    AppModel& model_;
    ProviderID providerID_;
    ProviderCardServices services_;
    // The model's token owner, for a token service outside previews.
    GitHubToken* presence_ = nullptr;

    QVBoxLayout* stack_;
    ProviderCardIdentity* identity_;
    ErrorBanner* banner_ = nullptr;
    QWidget* body_ = nullptr;
    ActivitySection* activity_ = nullptr;
    std::optional<ProviderCardBody> shownBody_;
    ProviderCardBody bodyKind_ = ProviderCardBody::nothing;
    QPointer<ThemeScope> themeScope_;
};

}  // namespace tallyglass
