#include "ui/card/ProviderCard.h"

#include "app/AppModel.h"
#include "app/signin/GitHubToken.h"
#include "model/ProviderStatus.h"
#include "model/SignInSourceText.h"
#include "ui/activity/ActivitySection.h"
#include "ui/card/ErrorBanner.h"
#include "ui/card/GitHubTokenEntry.h"
#include "ui/card/LoadingRows.h"
#include "ui/card/ProviderCardIdentity.h"
#include "ui/card/ProviderIconTile.h"
#include "ui/card/ProviderInvitation.h"
#include "ui/card/SnapshotView.h"
#include "ui/theme/ThemeScope.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tallyglass {

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

ProviderCard::ProviderCard(AppModel& model, ProviderID providerID, QWidget* parent)
    : ProviderCard(model, providerID, ProviderCardServices::system(this), parent) {}

ProviderCard::ProviderCard(AppModel& model, ProviderID providerID, ProviderCardServices services, QWidget* parent)
    : QWidget(parent), model_(model), providerID_(providerID), services_(std::move(services)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(spacing);

    ProviderActionsMenu::Items items;
    if (!model_.isPreview()) items = [this] { return actionItems(); };
    identity_ = new ProviderCardIdentity(providerID_, std::move(items), this);
    stack_->addWidget(identity_);

    // Where the allowance went, from the tool's own logs: below the body, hidden until there is some.
    activity_ = ActivitySection::forProvider(model_, providerID_, this);
    if (activity_ != nullptr) stack_->addWidget(activity_);

    if (signsInWithToken() && !model_.isPreview()) {
        presence_ = &model_.gitHubToken();
        connect(presence_, &GitHubToken::presenceChanged, this, &ProviderCard::followModel);
        presence_->recheck();
    }

    connect(&model_, &AppModel::statusChanged, this, [this](ProviderID id) {
        if (id != providerID_) return;
        if (presence_ != nullptr) presence_->recheck();
        followModel();
    });
    if (!signsInWithToken() && !model_.isPreview()) {
        // The user's own browsers may hold a session: offer it beside "Connect".
        connect(&model_.browserSignIns(), &BrowserSignIns::offersChanged, this, [this] {
            if (shownBody_ == ProviderCardBody::invitation) replaceBody(ProviderCardBody::invitation, status());
        });
        // A card without figures shows the offers at once. A connected card offers them in its
        // "…" menu: scan a moment later, so reading browser databases never competes with the
        // panel's first paint.
        if (!status().snapshot) {
            model_.browserSignIns().scanIfStale();
        } else {
            QTimer::singleShot(1500, this, [this] { model_.browserSignIns().scanIfStale(); });
        }
    }
    connect(&model_, &AppModel::historyChanged, this, [this] {
        if (auto* view = qobject_cast<SnapshotView*>(body_)) view->setHistory(model_.history());
    });

    followModel();
    followThemeScope();
}

ProviderCard::~ProviderCard() = default;

const ProviderStatus& ProviderCard::status() const {
    static const ProviderStatus empty;
    const auto& statuses = model_.statuses();
    const auto found = statuses.find(providerID_);
    return found == statuses.end() ? empty : found->second;
}

bool ProviderCard::needsGitHubToken() const {
    const bool readable = presence_ == nullptr || presence_->mayBeReadable();
    return tallyglass::needsGitHubToken(providerID_, model_.isPreview(), readable, status());
}

std::vector<ProviderActionsMenu::Item> ProviderCard::actionItems() const {
    std::vector<ProviderActionsMenu::Item> items;
    ProviderCard* self = const_cast<ProviderCard*>(this);
    items.push_back({QStringLiteral("Open dashboard"), false, [self] {
                         if (self->services_.openURL) {
                             self->services_.openURL(QUrl(qs(dashboardURL(self->providerID_))));
                         }
                     }});
    const auto disconnectItem =
        ProviderActionsMenu::Item{QStringLiteral("Disconnect"), true, [self] { self->disconnectService(); }};
    if (signsInWithToken()) {
        if (presence_ != nullptr && presence_->presence() == GitHubToken::Presence::readable) {
            items.push_back(disconnectItem);
        }
    } else if (status().snapshot) {
        items.push_back({QStringLiteral("Reconnect"), false, [self] { self->model_.connect(self->providerID_); }});
        for (ProviderInvitation::BrowserOffer& offer : self->browserOffers()) {
            items.push_back({ProviderInvitation::offerText(offer.label), false, std::move(offer.use)});
        }
        items.push_back(disconnectItem);
    }
    for (ProviderActionsMenu::Item& item : signInItems()) items.push_back(std::move(item));
    if (!signsInWithToken()) self->model_.browserSignIns().scanIfStale();
    return items;
}

QString ProviderCard::planText(const ProviderStatus& current) {
    const std::optional<std::string>& plan = current.snapshot ? current.snapshot->plan : std::nullopt;
    // Figures read with a tool's sign-in say so: "via Claude Code · Max". The user's own
    // stored session needs no mention.
    const std::optional<std::string> via =
        current.snapshot && current.source ? SignInSourceText::via(*current.source) : std::nullopt;
    if (!via) return plan ? qs(*plan) : QString();
    return qs(plan ? *via + " \u00b7 " + *plan : *via);
}

std::vector<ProviderActionsMenu::Item> ProviderCard::signInItems() const {
    std::vector<ProviderActionsMenu::Item> items;
    const ProviderStatus& current = status();
    if (model_.isPreview()) return items;
    const std::optional<SignInSourceKind> pinned = model_.pinnedSource(providerID_);
    // One sign-in and nothing pinned leaves nothing to choose.
    if (current.sources.size() < 2 && !pinned) return items;
    ProviderCard* self = const_cast<ProviderCard*>(this);
    // The menu's own check mark is not drawn by the popup: the chosen one carries " ✓".
    const auto label = [](const std::string& name, bool chosen) {
        return qs("Sign in with " + name + (chosen ? " \u2713" : ""));
    };
    items.push_back({label("Automatic", !pinned), false,
                     [self] { self->model_.setPinnedSource(self->providerID_, std::nullopt); }});
    std::vector<SignInSourceKind> listed;
    for (const SignInSource& source : current.sources) {
        if (std::find(listed.begin(), listed.end(), source.kind) != listed.end()) continue;
        listed.push_back(source.kind);
        const SignInSourceKind kind = source.kind;
        items.push_back({label(SignInSourceText::shortName(source), pinned == kind), false,
                         [self, kind] { self->model_.setPinnedSource(self->providerID_, kind); }});
    }
    return items;
}

void ProviderCard::followModel() {
    const ProviderStatus& current = status();
    identity_->setPlan(planText(current));
    updateBanner(current);

    const ProviderCardBody kind = chooseProviderCardBody(providerID_, current, needsGitHubToken());
    if (shownBody_ != kind) {
        replaceBody(kind, current);
    } else if (auto* view = qobject_cast<SnapshotView*>(body_); view != nullptr && current.snapshot) {
        view->setSnapshot(*current.snapshot);
    }
    updateGeometry();
}

void ProviderCard::updateBanner(const ProviderStatus& current) {
    // A refused sign-in is said like a failure, but it leaves the figures as fresh as they
    // were (not stale); a failed refresh outranks it.
    const std::optional<std::string>& said = current.error ? current.error : current.signInProblem;
    const bool isStale = current.error && current.snapshot;
    const bool isAuth = current.error && current.errorIsAuth;
    // The token is still stored, in a keyring that is locked: once the user has unlocked
    // it, reading it again is all it takes.
    const bool keyringLocked = presence_ != nullptr && presence_->presence() == GitHubToken::Presence::locked;
    if (banner_ != nullptr && said && banner_->message() == qs(*said) && banner_->isStale() == isStale &&
        banner_->isAuth() == isAuth && (banner_->tryAgainButton() != nullptr) == keyringLocked) {
        return;
    }
    delete banner_;
    banner_ = nullptr;
    if (!said) return;

    std::function<void()> onConnect;
    if (!signsInWithToken()) onConnect = [this] { model_.connect(providerID_); };
    std::function<void()> onTryAgain;
    if (keyringLocked) {
        onTryAgain = [this] {
            presence_->recheck();
            model_.refresh(providerID_);
        };
    }
    banner_ = new ErrorBanner(qs(*said), isStale, isAuth, std::move(onConnect), this, std::move(onTryAgain));
    stack_->insertWidget(1, banner_);
    banner_->show();
}

void ProviderCard::replaceBody(ProviderCardBody kind, const ProviderStatus& current) {
    delete body_;
    body_ = makeBody(kind, current);
    shownBody_ = kind;
    bodyKind_ = kind;
    if (body_ != nullptr) {
        stack_->insertWidget(activity_ != nullptr ? stack_->indexOf(activity_) : -1, body_);
        body_->show();  // at once, not on the layout's queued show: the next paint has it
    }
}

QWidget* ProviderCard::makeBody(ProviderCardBody kind, const ProviderStatus& current) {
    switch (kind) {
        case ProviderCardBody::loadingRows: return new LoadingRows(this);
        case ProviderCardBody::tokenEntry:
            return new GitHubTokenEntry([this](std::string token) { saveToken(std::move(token)); }, services_.openURL,
                                        this);
        case ProviderCardBody::invitation:
            return new ProviderInvitation(
                providerID_, [this] { model_.connect(providerID_); }, browserOffers(), this);
        case ProviderCardBody::snapshot:
            return new SnapshotView(*current.snapshot, model_.history(), services_.openURL, this);
        case ProviderCardBody::nothing: return nullptr;
    }
    return nullptr;
}

std::vector<ProviderInvitation::BrowserOffer> ProviderCard::browserOffers() {
    std::vector<ProviderInvitation::BrowserOffer> offers;
    if (model_.isPreview()) return offers;
    for (const BrowserProfile& profile : model_.browserSignIns().offers(providerID_)) {
        offers.push_back(
            {qs(BrowserSessions::label(profile)), [this, profile] { model_.useBrowserSignIn(providerID_, profile); }});
    }
    return offers;
}

void ProviderCard::saveToken(std::string token) { model_.saveGitHubToken(std::move(token)); }

void ProviderCard::disconnectService() {
    // The token owner reads the keyring again once the token is removed.
    model_.disconnect(providerID_);
}

int ProviderCard::heightForWidth(int width) const {
    return stack_->hasHeightForWidth() ? stack_->totalHeightForWidth(width) : stack_->totalSizeHint().height();
}

QSize ProviderCard::sizeHint() const {
    constexpr int columnWidth = 364;  // the panel's 400 points less its 18-point sides
    return {columnWidth, heightForWidth(columnWidth)};
}

bool ProviderCard::event(QEvent* event) {
    // The scope is found through the parents, which the panel sets after building the card.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) followThemeScope();
    return QWidget::event(event);
}

void ProviderCard::followThemeScope() {
    ThemeScope* scope = ThemeScope::find(this);
    if (scope == themeScope_) return;
    if (themeScope_) disconnect(themeScope_, nullptr, this, nullptr);
    themeScope_ = scope;
    // Every child reads the palette when it paints; the scope repaints them. What the card
    // paints itself (the tile's shadow) follows here.
    if (themeScope_) connect(themeScope_, &ThemeScope::tokensChanged, this, qOverload<>(&QWidget::update));
}

void ProviderCard::paintEvent(QPaintEvent*) {
    // Under the children: the tile's shadow falls beyond the identity row.
    QPainter painter(this);
    ProviderIconTile::paintShadow(painter, *identity_->tile(), *this, ThemeScope::tokensFor(this));
}

}  // namespace tallyglass
