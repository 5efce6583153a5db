/*
 * Stacks a hint, a row holding the masked field and a Connect button, and a link. Each text change
 * re-runs updateButton, so Connect is enabled exactly when the trimmed text is non-empty. Return
 * in the field and a click on Connect both call save(). save() trims the text, ignores an empty
 * result, and empties the field before passing the token to onSave_. The link passes
 * createTokenURL() to openURL.
 */
#include "ui/card/GitHubTokenEntry.h"

#include "model/ProviderID.h"
#include "ui/card/GitHubTokenField.h"
#include "ui/controls/CapsuleButton.h"
#include "ui/controls/PanelText.h"
#include "ui/controls/PlainTextButton.h"
#include "ui/theme/Fonts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <utility>

namespace tallyglass {

GitHubTokenEntry::GitHubTokenEntry(std::function<void(std::string)> onSave, std::function<void(const QUrl&)> openURL,
                                   QWidget* parent)
    : QWidget(parent), onSave_(std::move(onSave)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);

    hint_ = PanelText::fromMarkup(QString::fromUtf8(hintMarkup), Fonts::inter(12), tokenColour(&ThemeTokens::ink, 0.48),
                                  this);
    stack->addWidget(hint_);

    auto* row = new QHBoxLayout;
    row->setSpacing(7);
    field_ = new GitHubTokenField(this);
    row->addWidget(field_, 1, Qt::AlignVCenter);
    connect_ =
        new CapsuleButton(QStringLiteral("Connect"), Fonts::inter(12, QFont::DemiBold), QMargins(14, 8, 14, 8), this);
    row->addWidget(connect_, 0, Qt::AlignVCenter);
    stack->addLayout(row);

    link_ = new PlainTextButton(QString::fromUtf8(linkText), Fonts::inter(11, QFont::Medium),
                                tokenColour(&ThemeTokens::accentText), this);
    stack->addWidget(link_, 0, Qt::AlignLeft);

    connect(field_->lineEdit(), &QLineEdit::textChanged, this, &GitHubTokenEntry::updateButton);
    connect(field_->lineEdit(), &QLineEdit::returnPressed, this, &GitHubTokenEntry::save);
    connect(connect_, &QAbstractButton::clicked, this, &GitHubTokenEntry::save);
    connect(link_, &QAbstractButton::clicked, this, [open = std::move(openURL)] {
        // With no openURL callback, the link does nothing when clicked.
        if (open) open(createTokenURL());
    });
    // This runs once at construction, so Connect starts out disabled on the empty field.
    updateButton();
}

QString GitHubTokenEntry::trimmed(const QString& token) {
    // Every kind of white space, line breaks included: a token pasted from a terminal
    // often brings its newline, which would otherwise be stored with it.
    return token.trimmed();
}

QUrl GitHubTokenEntry::createTokenURL() {
    // The path and query below replace whatever path and query the GitHub origin carries, and keep
    // only its scheme and host.
    QUrl url(QString::fromUtf8(origins::githubWeb.data(), qsizetype(origins::githubWeb.size())));
    url.setPath(QStringLiteral("/settings/tokens/new"));
    // This yields "…/settings/tokens/new?scopes=copilot,read:user&description=Tallyglass", which
    // pre-fills both scopes and the token's name.
    url.setQuery(QStringLiteral("scopes=copilot,read:user&description=Tallyglass"));
    return url;
}

void GitHubTokenEntry::save() {
    const QString token = trimmed(field_->lineEdit()->text());
    // This check matters for Return: returnPressed reaches save() even while the Connect button is
    // disabled, so a field holding only spaces sends nothing.
    if (token.isEmpty()) return;
    // Clearing emits textChanged, which disables Connect again before the token is handed on.
    field_->lineEdit()->clear();
    if (onSave_) onSave_(token.toStdString());
}

void GitHubTokenEntry::updateButton() { connect_->setEnabled(!trimmed(field_->lineEdit()->text()).isEmpty()); }

}  // namespace tallyglass
