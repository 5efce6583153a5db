#pragma once

#include <QWidget>

#include "model/ProviderID.h"

#include <functional>
#include <vector>

namespace tallyglass {

class CapsuleButton;

class PanelText;
class PlainTextButton;

// What a web-session service without figures shows: its symbol, "<name> isn't
// connected", a line on what connecting means, the "Connect" button, below it one
// "Use sign-in from <Browser> (<profile>)" per browser profile that holds a session, and
// the line naming the service's own tool (its command in the code font).
class ProviderInvitation : public QWidget {
    Q_OBJECT

public:
    struct BrowserOffer {
        QString label;  // "Firefox (default-esr)"
        std::function<void()> use;
    };

    ProviderInvitation(ProviderID provider, std::function<void()> onConnect, std::vector<BrowserOffer> offers = {},
                       QWidget* parent = nullptr);

    CapsuleButton* connectButton() const { return connect_; }
    const std::vector<PlainTextButton*>& offerButtons() const { return offerButtons_; }
    // None for a service without a tool to sign in with.
    PanelText* toolLine() const { return tool_; }
    static QString offerText(const QString& label);

    static QString title(ProviderID provider);
    static constexpr const char* hint =
        "Sign in to start tracking usage. tallyglass reads the same dashboard your browser does \u2014 "
        "nothing leaves your computer.";

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CapsuleButton* connect_;
    std::vector<PlainTextButton*> offerButtons_;
    PanelText* tool_ = nullptr;
};

}  // namespace tallyglass
