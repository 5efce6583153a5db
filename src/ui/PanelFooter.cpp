/*
 * Places the footer's three text buttons by hand. The constructor wires Refresh all to the model
 * and the other two to the footer's own signals, then sizes itself. Each resize re-runs
 * layoutButtons, which pins the outer buttons to the side padding and centres the middle one.
 */
#include "ui/PanelFooter.h"

#include "app/AppModel.h"
#include "ui/PanelTextButton.h"

#include <QFontMetricsF>

#include <cmath>

namespace tallyglass {

PanelFooter::PanelFooter(AppModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      refreshAll_(new PanelTextButton(QStringLiteral("Refresh all"), this)),
      reportBug_(new PanelTextButton(QStringLiteral("Report a bug"), this)),
      quit_(new PanelTextButton(QStringLiteral("Quit"), this)) {
    reportBug_->setToolTip(QString::fromUtf8(reportBugToolTip));
    connect(refreshAll_, &PanelTextButton::clicked, this, [this] { model_.refreshAll(); });
    connect(reportBug_, &PanelTextButton::clicked, this, &PanelFooter::reportBugRequested);
    connect(quit_, &PanelTextButton::clicked, this, &PanelFooter::quitRequested);
    // Takes the hinted height before the first placement, so the buttons centre against a real
    // height.
    resize(sizeHint());
    layoutButtons();
}

int PanelFooter::preferredHeight() {
    // Padding of 13 above and below plus the font's line height rounded up; a 15.2 line gives 26 +
    // 16 = 42.
    return 2 * verticalPadding + int(std::ceil(QFontMetricsF(PanelTextButton::textFont()).height()));
}

QSize PanelFooter::sizeHint() const { return {400, preferredHeight()}; }

void PanelFooter::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutButtons();
}

void PanelFooter::layoutButtons() {
    const auto place = [this](PanelTextButton* button, int x) {
        const QSize size = button->sizeHint();
        // Each button keeps its hinted size and is centred vertically, with integer division
        // dropping any odd pixel.
        button->setGeometry(x, (height() - size.height()) / 2, size.width(), size.height());
    };
    place(refreshAll_, sidePadding);
    place(quit_, width() - sidePadding - quit_->sizeHint().width());
    // Two equal flexible spacers: the middle button sits centred in the gap.
    const int gapStart = refreshAll_->geometry().right() + 1;
    const int gapEnd = quit_->x();
    // geometry().right() is the last pixel column, hence the +1 above; a gap from 90 to 330 and a
    // 100-wide button gives 90 + (240 − 100) / 2 = 160.
    place(reportBug_, gapStart + (gapEnd - gapStart - reportBug_->sizeHint().width()) / 2);
}

}  // namespace tallyglass
