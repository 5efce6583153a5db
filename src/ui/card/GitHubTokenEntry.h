#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>
#include <string>

namespace tallyglass {

class CapsuleButton;
class GitHubTokenField;
class PlainTextButton;
class PanelText;

// Copilot's way in: a GitHub personal access token pasted into a masked field. Return or
// "Connect" hands the trimmed token on and empties the field at once; the button stays
// disabled (dimmed) while there is nothing but spaces to send. A link opens GitHub's page
// for creating a token with the right scopes.
class GitHubTokenEntry : public QWidget {
    Q_OBJECT

public:
    // `onSave` receives a non-empty token; `openURL` opens the token page.
    GitHubTokenEntry(std::function<void(std::string token)> onSave, std::function<void(const QUrl&)> openURL,
                     QWidget* parent = nullptr);

    GitHubTokenField* field() const { return field_; }
    CapsuleButton* connectButton() const { return connect_; }
    PlainTextButton* createTokenLink() const { return link_; }
    PanelText* hint() const { return hint_; }

    // Sends the field's token, if it holds one (see above).
    void save();

    // The token with leading and trailing white space (line breaks too) removed.
    static QString trimmed(const QString& token);
    // GitHub's page for a new classic token with the copilot and read:user scopes.
    static QUrl createTokenURL();

    static constexpr const char* hintMarkup =
        "Enter a GitHub personal access token (classic, with the **copilot** scope) to track your "
        "premium request quota.";
    static constexpr const char* linkText = "Create a token \u2192";

private:
    void updateButton();

    std::function<void(std::string)> onSave_;
    PanelText* hint_;
    GitHubTokenField* field_;
    CapsuleButton* connect_;
    PlainTextButton* link_;
};

}  // namespace tallyglass
