#pragma once

#include <QWidget>

#include "model/ProviderID.h"

#include <functional>

namespace tallyglass {

class CapsuleButton;

// What a never-connected web-session service shows: its symbol, "<name> isn't
// connected", a line on what connecting means, and the "Connect" button.
class ProviderInvitation : public QWidget {
    Q_OBJECT

public:
    ProviderInvitation(ProviderID provider, std::function<void()> onConnect, QWidget* parent = nullptr);

    CapsuleButton* connectButton() const { return connect_; }

    static QString title(ProviderID provider);
    static constexpr const char* hint =
        "Sign in to start tracking usage. tallyglass reads the same dashboard your browser does \u2014 "
        "nothing leaves your computer.";

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CapsuleButton* connect_;
};

}  // namespace tallyglass
