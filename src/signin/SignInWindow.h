#pragma once

#include "model/ProviderID.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;
class QWebEnginePage;
class QWebEngineView;

namespace tallyglass {

// The sign-in window: a header naming the service with a short hint, a plain browser bar
// (back, reload, the current address read-only with its connection state), and the
// browser filling the rest. Alt+Left goes back, F5 and Ctrl+R reload, Ctrl+W closes. It
// reports its closing and leaves teardown to its owner.
class SignInWindow : public QWidget {
    Q_OBJECT

public:
    explicit SignInWindow(ProviderID provider, QWidget* parent = nullptr);

    QWebEngineView* browser() const { return browser_; }
    // Shows `page` (owned by the caller) and follows its address and history.
    void setPage(QWebEnginePage* page);
    // Shows the window in front of the others, restoring it if minimised.
    void bringToFront();

    // Makes this the window of a popup that a page in `opener` opened: smaller than the
    // sign-in window, set off from it so the user sees that a new one came, and titled
    // with its page once that has a title.
    void becomePopupOf(const QWidget& opener);
    // The page asked for a size (window.open's width and height): the page area gets it
    // when it is sane, within the screen.
    void requestPageSize(QSize size);

    // The bar, as the user reads it.
    QString addressText() const;
    QString securityText() const;
    bool canGoBack() const;

signals:
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showAddress(const QUrl& url);
    // Sizes the window so the page area is `size`, within the screen.
    void fitPage(QSize size);
    void updateHistory();

    QWebEngineView* browser_ = nullptr;
    QToolButton* back_ = nullptr;
    QToolButton* reload_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLabel* lock_ = nullptr;
    QLabel* security_ = nullptr;
};

}  // namespace tallyglass
