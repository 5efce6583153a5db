#include "signin/SignInPage.h"

namespace tallyglass {

SignInPage::SignInPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

QWebEnginePage* SignInPage::createWindow(WebWindowType) {
    // Tabs, windows and dialogs alike: the sign-in window has no tabs.
    return popupFactory_ ? popupFactory_() : nullptr;
}

}  // namespace tallyglass
