/*
 * Builds one details row: the label and value side by side, then an optional detail line and an
 * optional bar, 5 apart. The row's accessible name joins label, value and detail with commas, for
 * example "Requests, 120, resets daily".
 */
#include "ui/card/UsageDetailsViewRow.h"

#include "model/UsageStat.h"

#include "ui/card/UsageDetailsViewBar.h"
#include "ui/controls/PanelText.h"
#include "ui/theme/Fonts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tallyglass {

UsageDetailsViewRow::UsageDetailsViewRow(const UsageStat& stat, QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(5);

    const QString label = QString::fromStdString(stat.label);
    const QString value = QString::fromStdString(stat.value);
    // The label is in muted ink; the value is demibold in full ink with tabular digits, so figures
    // in different rows line up.
    auto* labelText = new PanelText(label, Fonts::inter(11), tokenColour(&ThemeTokens::ink, 0.48), this);
    auto* valueText = new PanelText(value, Fonts::inter(11, QFont::DemiBold), tokenColour(&ThemeTokens::ink), this);
    valueText->setLineAlignment(Qt::AlignRight);
    valueText->setTabularDigits(true);

    // Both texts are 11 points in one family, so aligning their tops aligns their first
    // baselines. Between them: 12, a spacer that may shrink to nothing, and 12 again.
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    // The label's stretch of 1 takes all spare width and wraps within it; the value keeps its
    // natural width at the right.
    line->addWidget(labelText, 1, Qt::AlignTop);
    line->addSpacing(24);
    line->addWidget(valueText, 0, Qt::AlignTop);
    stack->addLayout(line);

    QString accessible = label + QStringLiteral(", ") + value;
    // The detail text is added to both the layout and the accessible name, so the name matches
    // what is shown.
    if (stat.detail) {
        const QString detail = QString::fromStdString(*stat.detail);
        auto* detailText = new PanelText(detail, Fonts::inter(10), tokenColour(&ThemeTokens::ink, 0.34), this);
        stack->addWidget(detailText);
        accessible += QStringLiteral(", ") + detail;
    }
    // A bar is made only when there is a fraction; otherwise bar_ stays null, and bar() returns
    // null.
    if (stat.fraction) {
        bar_ = new UsageDetailsViewBar(*stat.fraction, this);
        stack->addWidget(bar_);
    }
    setAccessibleName(accessible);
}

}  // namespace tallyglass
