/*
 * Builds one row of a usage details table from a stat. Label and value share a top line, and an
 * optional detail line and an optional bar follow below. The row's accessible name joins the texts
 * it shows.
 */
#include "ui/UsageDetailsViewRow.h"

#include "model/UsageStat.h"

#include "ui/Fonts.h"
#include "ui/UsageDetailsViewBar.h"
#include "ui/UsageDetailsViewText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tallyglass {

UsageDetailsViewRow::UsageDetailsViewRow(const UsageStat& stat, QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    // Five points between the top line, the detail and the bar.
    stack->setSpacing(5);

    const QString label = QString::fromStdString(stat.label);
    const QString value = QString::fromStdString(stat.value);
    // Label at 0.48 ink; the value below is demi-bold at full ink, so the value reads as the
    // emphasis.
    auto* labelText = new UsageDetailsViewText(label, Fonts::inter(11), {&ThemeTokens::ink, 0.48}, this);
    labelText->setWordWrap(true);
    auto* valueText =
        new UsageDetailsViewText(value, Fonts::inter(11, QFont::DemiBold), {&ThemeTokens::ink, 1}, this);
    valueText->setWordWrap(true);
    valueText->setLineAlignment(Qt::AlignRight);

    // Both texts are 11 points in one family, so aligning their tops aligns their first
    // baselines. Between them: 12, a spacer that may shrink to nothing, and 12 again.
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    // The label takes the stretch, so it wraps first while the value keeps its hinted width.
    line->addWidget(labelText, 1, Qt::AlignTop);
    line->addSpacing(24);
    line->addWidget(valueText, 0, Qt::AlignTop);
    stack->addLayout(line);

    // Gives, for example, "Requests, 120", or "Requests, 120, since Monday" when a detail is
    // present.
    QString accessible = label + QStringLiteral(", ") + value;
    if (stat.detail) {
        const QString detail = QString::fromStdString(*stat.detail);
        auto* detailText = new UsageDetailsViewText(detail, Fonts::inter(10), {&ThemeTokens::ink, 0.34}, this);
        detailText->setWordWrap(true);
        stack->addWidget(detailText);
        accessible += QStringLiteral(", ") + detail;
    }
    if (stat.fraction) {
        // bar_ is set only when the stat carries a fraction.
        bar_ = new UsageDetailsViewBar(*stat.fraction, this);
        stack->addWidget(bar_);
    }
    setAccessibleName(accessible);
}

}  // namespace tallyglass
