#include "ui/activity/ActivityText.h"

#include "activity/ActivityReport.h"
#include "activity/ActivitySummary.h"

#include <QDate>
#include <QLocale>

namespace tallyglass::ActivityText {

namespace {

QDate dateOf(int day) { return QDate(day / 10000, day / 100 % 100, day % 100); }

QString count(std::int64_t n) { return QString::fromStdString(shortTokenCount(n)); }

QString money(double cost, bool complete) {
    return QStringLiteral("≈ $") + QString::number(cost, 'f', cost >= 100 ? 0 : 2) + (complete ? "" : "+");
}

}  // namespace

QString tokensAndCost(std::int64_t tokens, double cost, bool costKnown, bool costComplete) {
    QString text = count(tokens) + QStringLiteral(" tokens");
    if (tokens > 0) text += QStringLiteral(" · ") + (costKnown ? money(cost, costComplete) : QStringLiteral("—"));
    return text;
}

QString dayLabel(int day, int today) {
    const QDate date = dateOf(day);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    if (day == today) return QStringLiteral("Today");
    return english.toString(date, date.year() == dateOf(today).year() ? QStringLiteral("MMM d")
                                                                       : QStringLiteral("MMM d, yyyy"));
}

QString barText(const ActivitySummary& summary, int index) {
    const auto& d = summary.days.at(static_cast<std::size_t>(index));
    QString text = dayLabel(d.day, summary.today.day) + QStringLiteral(": ");
    if (d.tokens.empty()) return text + QStringLiteral("no tokens");
    text += tokensAndCost(d.tokens.total(), d.cost, d.costKnown, d.costComplete);
    text += QStringLiteral(" (input ") + count(d.tokens.input);
    const std::int64_t writes = d.tokens.cacheWrite5m + d.tokens.cacheWrite1h;
    if (writes > 0) text += QStringLiteral(", cache write ") + count(writes);
    text += QStringLiteral(", cache read ") + count(d.tokens.cacheRead);
    text += QStringLiteral(", output ") + count(d.tokens.output + d.tokens.reasoning) + QStringLiteral(")");
    return text;
}

QString projectLabel(const std::string& folder) {
    const QString path = QString::fromStdString(folder);
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) return path.isEmpty() ? QStringLiteral("(no folder)") : path;
    return parts.size() == 1 ? parts.back() : parts[parts.size() - 2] + QLatin1Char('/') + parts.back();
}

}  // namespace tallyglass::ActivityText
