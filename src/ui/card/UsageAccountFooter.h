#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

namespace tallyglass {

// Forward-declared for moc (see cmake/Layer.cmake).
struct ProviderSnapshot;

// Below the quota cards: the billing cycle, the signed-in account (selectable), when the
// snapshot was fetched, and a link to the service's own usage page.
class UsageAccountFooter : public QWidget {
    Q_OBJECT

public:
    // Opens a web address in the user's browser (reporting a failure in the panel) unless replaced.
    using OpenURL = std::function<void(const QUrl&)>;

    explicit UsageAccountFooter(const ProviderSnapshot& snapshot, QWidget* parent = nullptr);

    void setOpenURL(OpenURL openURL);

    static constexpr const char* linkText = "View account usage";

private:
    OpenURL openURL_;
};

}  // namespace tallyglass
