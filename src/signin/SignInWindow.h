#pragma once

#include "model/ProviderID.h"

#include <QWidget>

class QWebEngineView;

namespace tallyglass {

// The sign-in window: a header naming the service with a short hint, a separator, and
// the browser filling the rest. It reports its closing and leaves teardown to its owner.
class SignInWindow : public QWidget {
    Q_OBJECT

public:
    explicit SignInWindow(ProviderID provider, QWidget* parent = nullptr);

    QWebEngineView* browser() const { return browser_; }
    // Shows the window in front of the others, restoring it if minimised.
    void bringToFront();

signals:
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWebEngineView* browser_ = nullptr;
};

}  // namespace tallyglass
