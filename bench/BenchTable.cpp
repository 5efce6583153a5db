/*
 * Prints benchmark rows as an aligned table. Each row becomes five strings under a header line.
 * The first four columns are padded to their widest entry, counted in characters, and the detail
 * column trails unpadded.
 */
#include "BenchTable.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace tallyglass::bench {
namespace {

// Two decimals, then the unit: 409.6 with " MB/s" gives "409.60 MB/s".
std::string number(double value, const std::string& unit) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text + unit;
}

// Columns count characters, not bytes ("×" is two bytes of UTF-8).
std::size_t shownWidth(const std::string& text) {
    std::size_t shown = 0;
    // Counts every byte except UTF-8 continuation bytes (10xxxxxx), so "≤" counts once though it
    // is three bytes long.
    for (const unsigned char c : text) shown += (c & 0xC0) != 0x80;
    return shown;
}

std::string padded(std::string text, std::size_t width) {
    const std::size_t shown = shownWidth(text);
    // Wider text is left as is, never cut.
    if (shown < width) text.append(width - shown, ' ');
    return text;
}

}  // namespace

void printTable(std::ostream& out, const std::vector<BenchRow>& rows) {
    struct Line {
        std::string name, figure, goal, verdict, detail;
    };
    std::vector<Line> lines{{"benchmark", "figure", "goal", "verdict", "detail"}};
    for (const BenchRow& row : rows) {
        // A failed row shows a dash for its figure, ERROR as its verdict and its failure message
        // as its detail.
        lines.push_back({row.name, row.failure.empty() ? number(row.figure, row.unit) : "—",
                         (row.atMost ? "≤ " : "≥ ") + number(row.goal, row.unit),
                         !row.failure.empty() ? "ERROR"
                         : row.meetsGoal()    ? "ok"
                                              : "MISSED",
                         row.failure.empty() ? row.detail : row.failure});
    }
    // Each column as wide as its widest entry (units such as " ms/min" vary in length).
    std::size_t widths[4] = {};
    for (const Line& line : lines) {
        widths[0] = std::max(widths[0], shownWidth(line.name));
        widths[1] = std::max(widths[1], shownWidth(line.figure));
        widths[2] = std::max(widths[2], shownWidth(line.goal));
        widths[3] = std::max(widths[3], shownWidth(line.verdict));
    }
    for (const Line& line : lines) {
        out << padded(line.name, widths[0]) << "  " << padded(line.figure, widths[1]) << "  "
            << padded(line.goal, widths[2]) << "  " << padded(line.verdict, widths[3]) << "  " << line.detail << "\n";
    }
}

}  // namespace tallyglass::bench
