/*
 * Builds one details section as a card: the title on a single unwrapped line, an optional
 * subtitle, then one row per stat. Items are 10 apart inside 14 points of padding. paintEvent
 * draws the rounded card background behind the children.
 */
#include "ui/card/UsageDetailsViewSection.h"

#include "model/UsageSection.h"

#include "ui/card/UsageDetailsViewRow.h"
#include "ui/controls/PanelText.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/ThemeScope.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tallyglass {

UsageDetailsViewSection::UsageDetailsViewSection(const UsageSection& section, QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(10);

    // The title is given Wrap::none, so it stays on one line however narrow the card is.
    stack->addWidget(new PanelText(QString::fromStdString(section.title), Fonts::inter(12, QFont::DemiBold),
                                   tokenColour(&ThemeTokens::ink), this, PanelText::Wrap::none));
    if (section.subtitle) {
        stack->addWidget(new PanelText(QString::fromStdString(*section.subtitle), Fonts::inter(10),
                                       tokenColour(&ThemeTokens::ink, 0.34), this));
    }
    for (const UsageStat& stat : section.rows) stack->addWidget(new UsageDetailsViewRow(stat, this));
    // Assistive technologies announce the section by its title.
    setAccessibleName(QString::fromStdString(section.title));
}

void UsageDetailsViewSection::paintEvent(QPaintEvent*) {
    const ThemeTokens& t = ThemeScope::tokensFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The corner radius of 14 equals the padding. The fill is ink at 0.035 opacity with no stroke,
    // so the card has no border.
    card.addRoundedRect(QRectF(rect()), 14, 14);
    painter.fillPath(card, withOpacity(t.ink, 0.035));
}

}  // namespace tallyglass
