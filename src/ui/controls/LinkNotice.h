#pragma once

// Qt first, for moc (see cmake/Layer.cmake).
#include <QUrl>
#include <QWidget>

namespace tallyglass {

class PanelText;
class PlainTextButton;

// Says in the panel that a link could not be opened (no working browser opener) and offers
// to copy its address. It floats above the footer, over the card, until dismissed or the
// next link opens; the panel's own layout never makes room for it.
class LinkNotice : public QWidget {
    Q_OBJECT

public:
    // A child of `panel`, hidden until shown.
    explicit LinkNotice(QWidget* panel);

    void showFor(const QUrl& url);
    const QUrl& url() const { return url_; }
    PlainTextButton* copyButton() const { return copy_; }
    PlainTextButton* dismissButton() const { return dismiss_; }

    // Shows the notice of the panel `widget` belongs to; false when its window has none.
    static bool showIn(QWidget* widget, const QUrl& url);
    // Opens `url`; when no browser can open it, says so in the panel `origin` belongs to.
    static void openFrom(QWidget* origin, const QUrl& url);

    static constexpr const char* failureText = "Couldn't open a browser for this link.";
    static constexpr const char* copyText = "Copy address";
    static constexpr const char* copiedText = "Address copied";
    static constexpr const char* dismissText = "Dismiss";
    // The object name of the panel's footer, which the notice floats above.
    static constexpr const char* footerName = "panelFooter";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    QUrl url_;
    PanelText* address_ = nullptr;
    PlainTextButton* copy_;
    PlainTextButton* dismiss_;
};

}  // namespace tallyglass
