/*
 * Formats activity figures as English text for the view and its screen-reader names. Days arrive
 * as yyyymmdd integers and are decoded by dateOf(). barLines() builds the two-line form of one
 * day, and barText() joins those lines for single-line use.
 */
#include "ui/activity/ActivityText.h"

#include "activity/ActivityReport.h"
#include "activity/ActivitySummary.h"

#include <QDate>
#include <QLocale>

namespace tallyglass::ActivityText {

namespace {

// 20250314 decodes to 2025, 3, 14.
QDate dateOf(int day) { return QDate(day / 10000, day / 100 % 100, day % 100); }

QString count(std::int64_t n) { return QString::fromStdString(shortTokenCount(n)); }

QString money(double cost, bool complete) {
    // Two decimals below 100 and none from 100 up: 3.4 gives "≈ $3.40", 150.2 gives "≈ $150"; a
    // trailing "+" marks a cost that is incomplete.
    return QStringLiteral("≈ $") + QString::number(cost, 'f', cost >= 100 ? 0 : 2) + (complete ? "" : "+");
}

}  // namespace

QString tokensAndCost(std::int64_t tokens, double cost, bool costKnown, bool costComplete) {
    QString text = count(tokens) + QStringLiteral(" tokens");
    // A zero count shows no cost at all; an unknown price shows a dash in its place.
    if (tokens > 0) text += QStringLiteral(" · ") + (costKnown ? money(cost, costComplete) : QStringLiteral("—"));
    return text;
}

QString dayLabel(int day, int today) {
    const QDate date = dateOf(day);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    if (day == today) return QStringLiteral("Today");
    return english.toString(
        date, date.year() == dateOf(today).year() ? QStringLiteral("MMM d") : QStringLiteral("MMM d, yyyy"));
}

QStringList barLines(const ActivitySummary& summary, int index) {
    const auto& d = summary.days.at(static_cast<std::size_t>(index));
    const QString day = dayLabel(d.day, summary.today.day) + QStringLiteral(": ");
    // A day without tokens yields one line, which barText() then returns unchanged.
    if (d.tokens.empty()) return {day + QStringLiteral("no tokens")};
    QString kinds = QStringLiteral("input ") + count(d.tokens.input);
    const std::int64_t writes = d.tokens.cacheWrite5m + d.tokens.cacheWrite1h;
    if (writes > 0) kinds += QStringLiteral(", cache write ") + count(writes);
    kinds += QStringLiteral(", cache read ") + count(d.tokens.cacheRead);
    // Reasoning tokens are counted with output.
    kinds += QStringLiteral(", output ") + count(d.tokens.output + d.tokens.reasoning);
    return {day + tokensAndCost(d.tokens.total(), d.cost, d.costKnown, d.costComplete), kinds};
}

QString barText(const ActivitySummary& summary, int index) {
    const QStringList lines = barLines(summary, index);
    return lines.size() == 1 ? lines[0] : lines[0] + QStringLiteral(" (") + lines[1] + QStringLiteral(")");
}

QString modelLabel(const std::string& model) {
    QString name = QString::fromStdString(model);
    const int dash = name.lastIndexOf(QLatin1Char('-'));
    // The suffix is dropped only when exactly eight characters follow the last dash and they parse
    // as a number: "claude-opus-4-5-20251101" becomes "claude-opus-4-5".
    if (dash > 0 && name.size() - dash - 1 == 8) {
        bool digits = false;
        name.mid(dash + 1).toLongLong(&digits);
        if (digits) name.truncate(dash);
    }
    return name;
}

QString projectLabel(const std::string& folder) {
    const QString path = QString::fromStdString(folder);
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) return path.isEmpty() ? QStringLiteral("(no folder)") : path;
    // "/home/me/dev/tally" gives "dev/tally"; a path of slashes alone has no parts and is returned
    // as written, and an empty one gives "(no folder)".
    return parts.size() == 1 ? parts.back() : parts[parts.size() - 2] + QLatin1Char('/') + parts.back();
}

}  // namespace tallyglass::ActivityText
