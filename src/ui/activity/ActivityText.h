#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

namespace tallyglass {

struct ActivitySummary;

// The words of the activity view, apart from its painting so they can be checked alone.
namespace ActivityText {

// "1.2M tokens · ≈ $3.40": a count and, when a price was known, the estimated cost.
QString tokensAndCost(std::int64_t tokens, double cost, bool costKnown, bool costComplete);
// "Mar 14" (this year) or "Mar 14, 2025".
QString dayLabel(int day, int today);
// What a bar says to a screen reader and in the view's detail line: the day, the total
// and each kind, and the estimate.
QString barText(const ActivitySummary& summary, int index);
// The same in two lines for the view: the day with its total and estimate, then the kinds.
QStringList barLines(const ActivitySummary& summary, int index);
// A model as the view shows it: without a trailing snapshot date ("claude-opus-4-5").
QString modelLabel(const std::string& model);
// A project folder as the view shows it: its last two parts ("dev/tally").
QString projectLabel(const std::string& folder);

inline constexpr const char* costNote = "Costs are estimates at API list prices, not what you paid.";

}  // namespace ActivityText
}  // namespace tallyglass
