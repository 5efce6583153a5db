#pragma once

#include <QWidget>

#include <functional>

namespace tallyglass {

class PlainTextButton;
class SymbolView;

// Why the last refresh failed, above whatever the card still shows. Warning-coloured when
// the service wants a new sign-in (with a "Reconnect" button when there is a way to do
// that), critical otherwise; with an older snapshot still on screen it says so. A failure
// the user can clear outside the panel (a locked keyring) gets a "Try again" button.
class ErrorBanner : public QWidget {
    Q_OBJECT

public:
    ErrorBanner(const QString& message, bool isStale, bool isAuth, std::function<void()> onConnect,
                QWidget* parent = nullptr, std::function<void()> onTryAgain = {});

    const QString& message() const { return message_; }
    bool isStale() const { return isStale_; }
    bool isAuth() const { return isAuth_; }
    // The banner's symbol ("clock.badge.exclamationmark" when stale, else the triangle).
    QString symbolName() const;
    // The "Reconnect" button; null when the banner has none.
    PlainTextButton* reconnectButton() const { return reconnect_; }
    // The "Try again" button; null when the banner has none.
    PlainTextButton* tryAgainButton() const { return tryAgain_; }
    // Warning when auth, critical otherwise.
    QColor colour() const;

    static constexpr const char* staleText = "Showing last known data";
    static constexpr const char* reconnectText = "Reconnect";
    static constexpr const char* tryAgainText = "Try again";

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString message_;
    bool isStale_;
    bool isAuth_;
    SymbolView* symbol_;
    PlainTextButton* reconnect_ = nullptr;
    PlainTextButton* tryAgain_ = nullptr;
};

}  // namespace tallyglass
