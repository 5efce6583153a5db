#pragma once

#include <QWebEnginePage>

#include <functional>

namespace tallyglass {

// A page of the sign-in window. Some sign-in flows open their identity provider with
// window.open or target=_blank; the web engine shows such a page only when the page it
// came from hands it a new page to load into, which the factory makes (a window of its
// own on the same profile). Without a factory, or when it returns null, the request is
// dropped as before.
class SignInPage : public QWebEnginePage {
    Q_OBJECT

public:
    using PopupFactory = std::function<QWebEnginePage*()>;

    explicit SignInPage(QWebEngineProfile* profile, QObject* parent = nullptr);

    void setPopupFactory(PopupFactory factory) { popupFactory_ = std::move(factory); }

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    PopupFactory popupFactory_;
};

}  // namespace tallyglass
