/*
 * Builds the panel's bottom row of three text buttons and places them by hand, without a layout.
 * The constructor creates the buttons, sends "Refresh all" straight to the model and re-emits the
 * other two clicks as the footer's own signals. layoutButtons pins one button to each side padding
 * and centres the third in the gap between them, and it runs again on every resize.
 */
#include "ui/panel/PanelFooter.h"

#include "app/AppModel.h"
#include "ui/controls/LinkNotice.h"
#include "ui/controls/PlainTextButton.h"
#include "ui/theme/Fonts.h"

#include <QFontMetricsF>

#include <cmath>

namespace tallyglass {
namespace {

PlainTextButton* footerButton(const QString& text, QWidget* parent) {
    return new PlainTextButton(text, PanelFooter::buttonFont(), tokenColour(&ThemeTokens::ink, 0.48), parent);
}

}  // namespace

PanelFooter::PanelFooter(AppModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      refreshAll_(footerButton(QStringLiteral("Refresh all"), this)),
      reportBug_(footerButton(QStringLiteral("Report a bug"), this)),
      quit_(footerButton(QStringLiteral("Quit"), this)) {
    setObjectName(QString::fromLatin1(LinkNotice::footerName));
    reportBug_->setToolTip(QString::fromUtf8(reportBugToolTip));
    connect(refreshAll_, &PlainTextButton::clicked, this, [this] { model_.refreshAll(); });
    connect(reportBug_, &PlainTextButton::clicked, this, &PanelFooter::reportBugRequested);
    connect(quit_, &PlainTextButton::clicked, this, &PanelFooter::quitRequested);
    // Sized first so that the first placement centres the buttons in the row's real height rather
    // than the default widget size.
    resize(sizeHint());
    layoutButtons();
}

QFont PanelFooter::buttonFont() { return Fonts::inter(11, QFont::Medium); }

int PanelFooter::preferredHeight() {
    // ceil rounds a fractional line height up, so a 13.6 line gives 2*13 + 14 = 40.
    return 2 * verticalPadding + int(std::ceil(QFontMetricsF(buttonFont()).height()));
}

QSize PanelFooter::sizeHint() const { return {400, preferredHeight()}; }

void PanelFooter::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutButtons();
}

void PanelFooter::layoutButtons() {
    const auto place = [this](PlainTextButton* button, int x) {
        const QSize size = button->sizeHint();
        // Integer halving: an odd leftover pixel falls below the button.
        button->setGeometry(x, (height() - size.height()) / 2, size.width(), size.height());
    };
    place(refreshAll_, sidePadding);
    // Both ends are placed before the middle button, because its position is taken from where they
    // end.
    place(quit_, width() - sidePadding - quit_->sizeHint().width());
    // Two equal flexible spacers: the middle button sits centred in the gap.
    const int gapStart = refreshAll_->geometry().right() + 1;
    const int gapEnd = quit_->x();
    // For a gap 200 wide and a button 80 wide, the button starts 60 into the gap.
    place(reportBug_, gapStart + (gapEnd - gapStart - reportBug_->sizeHint().width()) / 2);
}

}  // namespace tallyglass
