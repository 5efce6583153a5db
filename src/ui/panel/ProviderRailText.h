#pragma once

#include "model/ProviderID.h"
#include "model/ProviderStatus.h"
#include "ui/theme/ThemeTokens.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <map>

namespace tallyglass::ProviderRailText {

// The figure on a service's rail tab: the share left of its most pressing window ("63%",
// what is left rather than what is used), "ok" when a snapshot has nothing measurable,
// "!" after a failure without any snapshot, and "—" when there is nothing to say yet.
QString headline(const std::map<ProviderID, ProviderStatus>& statuses, ProviderID id);

// The colour of an unselected tab's headline: the pressing window's colour, except that
// the theme's accent (all is well) is quietened to ink at 0.48 so only trouble stands out;
// ink at 0.34 when there is no window to colour by.
QColor tint(const std::map<ProviderID, ProviderStatus>& statuses, ProviderID id, const ThemeTokens& t);

// A percentage is set larger and bolder than the short words and marks.
bool isPercentage(const QString& headline);
QFont headlineFont(const QString& headline);

inline constexpr qreal percentageSize = 15;
inline constexpr qreal wordSize = 13;
inline constexpr qreal kerning = -0.3;

}  // namespace tallyglass::ProviderRailText
