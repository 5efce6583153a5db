/*
 * Builds the account footer once from a snapshot: an optional cycle line, an optional selectable
 * account label, the "Updated" line, then a link to the service's dashboard. A click goes through
 * openURL_, which starts out opening the page via LinkNotice and can be replaced by setOpenURL.
 * The click handler reads the member when it runs, so a replacement set after construction still
 * takes effect.
 */
#include "ui/card/UsageAccountFooter.h"

#include "model/ProviderSnapshot.h"

#include "ui/card/UsageAccountFooterLabel.h"
#include "ui/card/UsageAccountFooterLink.h"
#include "ui/card/UsageAccountFooterText.h"
#include "ui/controls/LinkNotice.h"
#include "ui/controls/PanelText.h"
#include "ui/theme/Fonts.h"

#include <QVBoxLayout>

#include <utility>

namespace tallyglass {

namespace {
// Shared look of the cycle and "Updated" lines: 10-point text in ink at 0.34 opacity.
PanelText* footerLine(const std::string& text, QWidget* parent) {
    return new PanelText(QString::fromStdString(text), Fonts::inter(10), tokenColour(&ThemeTokens::ink, 0.34), parent);
}
}  // namespace

UsageAccountFooter::UsageAccountFooter(const ProviderSnapshot& snapshot, QWidget* parent)
    : QWidget(parent), openURL_([this](const QUrl& url) { LinkNotice::openFrom(this, url); }) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 6, 0, 0);
    stack->setSpacing(5);

    if (auto cycle = UsageAccountFooterText::cycleLine(snapshot)) stack->addWidget(footerLine(*cycle, this));
    if (snapshot.accountLabel) {
        stack->addWidget(new UsageAccountFooterLabel(QString::fromStdString(*snapshot.accountLabel), this));
    }
    stack->addWidget(footerLine(UsageAccountFooterText::updatedLine(snapshot), this));

    stack->addSpacing(3);
    auto* link = new UsageAccountFooterLink(QStringLiteral("arrow.up.right"), QString::fromUtf8(linkText), this);
    stack->addWidget(link, 0, Qt::AlignLeft);
    const QUrl dashboard(QString::fromStdString(dashboardURL(snapshot.provider)));
    // The address is captured by value when the footer is built. openURL_ is checked because a
    // caller may replace it with an empty function.
    connect(link, &QAbstractButton::clicked, this, [this, dashboard] {
        if (openURL_) openURL_(dashboard);
    });
}

void UsageAccountFooter::setOpenURL(OpenURL openURL) { openURL_ = std::move(openURL); }

}  // namespace tallyglass
