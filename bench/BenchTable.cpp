#include "BenchTable.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace tallyglass::bench {
namespace {

std::string number(double value, const std::string& unit) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text + unit;
}

std::string padded(std::string text, std::size_t width) {
    // Columns count characters, not bytes ("×" is two bytes of UTF-8).
    std::size_t shown = 0;
    for (const unsigned char c : text) shown += (c & 0xC0) != 0x80;
    if (shown < width) text.append(width - shown, ' ');
    return text;
}

}  // namespace

void printTable(std::ostream& out, const std::vector<BenchRow>& rows) {
    std::size_t nameWidth = 9;
    for (const BenchRow& row : rows) nameWidth = std::max(nameWidth, row.name.size());
    out << padded("benchmark", nameWidth) << "  " << padded("figure", 10) << "  "
        << padded("goal", 12) << "  " << padded("verdict", 7) << "  detail\n";
    for (const BenchRow& row : rows) {
        const std::string figure = row.failure.empty() ? number(row.figure, row.unit) : "—";
        const std::string goal = (row.atMost ? "≤ " : "≥ ") + number(row.goal, row.unit);
        const std::string verdict = !row.failure.empty() ? "ERROR" : row.meetsGoal() ? "ok" : "MISSED";
        out << padded(row.name, nameWidth) << "  " << padded(figure, 10) << "  " << padded(goal, 12)
            << "  " << padded(verdict, 7) << "  " << (row.failure.empty() ? row.detail : row.failure)
            << "\n";
    }
}

}  // namespace tallyglass::bench
