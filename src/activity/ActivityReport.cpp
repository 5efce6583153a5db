/*
 * Turns the activity index into one report and renders it as text, JSON or CSV. build reads either
 * per-session or per-day entries from the index, depending on the grouping. It prices each entry,
 * merges entries that share a label into one row, and sums all rows into a total. Each row carries
 * two flags, costKnown and costComplete, which tell the formatters whether to print a cost, a
 * dash, or a cost marked with "*". The three formatters only read a finished report.
 */
#include "activity/ActivityReport.h"

#include "activity/LogTime.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <map>

namespace tallyglass {

namespace {

// Tokens and calls always add up. A known price adds to the cost and marks the row as priced. A
// missing price clears costComplete only when there were tokens to price, so an empty entry
// without a price leaves the row complete.
void addPriced(ActivityRow& row, const TokenCounts& tokens, std::int64_t calls, std::optional<double> cost) {
    row.tokens += tokens;
    row.calls += calls;
    if (cost) {
        row.cost += *cost;
        row.costKnown = true;
    } else if (!tokens.empty()) {
        row.costComplete = false;
    }
}

// Merging keeps the flags consistent: the sum is priced if either part was, and complete only if
// both were.
void addRow(ActivityRow& into, const ActivityRow& row) {
    into.tokens += row.tokens;
    into.calls += row.calls;
    into.cost += row.cost;
    into.costKnown = into.costKnown || row.costKnown;
    into.costComplete = into.costComplete && row.costComplete;
}

// Commas go before each digit whose count of following digits is a multiple of three: for 1234567
// that is before the 2 and the 5, giving "1,234,567".
std::string number(std::int64_t n) {
    // Thousands apart, so a column of millions reads at a glance.
    std::string digits = std::to_string(n < 0 ? -n : n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

std::string csvField(const std::string& text) {
    // Only text holding a comma, quote, CR or LF is quoted, with inner quotes doubled: a"b,c
    // becomes "a""b,c".
    if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// The trailing return covers a value outside the four named cases.
const char* groupName(ActivityGrouping g) {
    switch (g) {
        case ActivityGrouping::day: return "day";
        case ActivityGrouping::project: return "project";
        case ActivityGrouping::model: return "model";
        case ActivityGrouping::session: return "session";
    }
    return "day";
}

std::size_t displayWidth(const std::string& text) {
    // Columns, not bytes: a folder name may hold any UTF-8.
    std::size_t width = 0;
    // Only UTF-8 continuation bytes (10xxxxxx) are skipped, so each code point counts as one
    // column: the two bytes of "é" give 1.
    for (unsigned char c : text)
        if ((c & 0xc0) != 0x80) ++width;
    return width;
}

}  // namespace

// Matches the exact, case-sensitive names groupName gives, so "Day" is rejected.
std::optional<ActivityGrouping> activityGroupingNamed(std::string_view name) {
    for (auto g :
         {ActivityGrouping::day, ActivityGrouping::project, ActivityGrouping::model, ActivityGrouping::session})
        if (name == groupName(g)) return g;
    return std::nullopt;
}

// A calendar day is tried first; otherwise the text must be digits followed by 'd'.
std::optional<int> parseActivitySince(std::string_view text, int today) {
    if (auto day = parseDay(text)) return day;
    if (text.size() >= 2 && text.back() == 'd') {
        int days = 0;
        for (char c : text.substr(0, text.size() - 1)) {
            // Rejecting once the value passes 100000 keeps the next multiply far from int
            // overflow.
            if (c < '0' || c > '9' || days > 100000) return std::nullopt;
            days = days * 10 + (c - '0');
        }
        // "0d" is rejected, since it would name no day at all.
        if (days < 1) return std::nullopt;
        // Today counts as the first day: "7d" with today T gives T-6, which is seven days
        // inclusive.
        return addDays(today, -(days - 1));
    }
    return std::nullopt;
}

ActivityReport ActivityReport::build(ActivityIndex& index, const PriceTable& prices, int fromDay,
                                     ActivityGrouping grouping, std::optional<ActivityTool> tool) {
    ActivityReport report;
    report.grouping = grouping;
    report.fromDay = fromDay;
    // The map merges entries that share a label and hands the rows out in label order, which is
    // the order day rows keep.
    std::map<std::string, ActivityRow> rows;
    if (grouping == ActivityGrouping::session) {
        for (const auto& s : index.sessions(fromDay, tool)) {
            auto& row = rows[s.session];
            row.label = s.session;
            // A session is priced as one piece, with its model at its last day.
            addPriced(row, s.tokens, s.calls, prices.cost(s.model, s.lastDay, s.tokens));
        }
    } else {
        for (const auto& d : index.days(fromDay, tool)) {
            const std::string label = grouping == ActivityGrouping::day       ? formatDay(d.day)
                                      : grouping == ActivityGrouping::project ? d.project
                                                                              : d.model;
            auto& row = rows[label];
            row.label = label;
            // Each entry is priced with its own model and day, so one project or day row can sum
            // several models' prices.
            addPriced(row, d.tokens, d.calls, prices.cost(d.model, d.day, d.tokens));
        }
    }
    // The total is summed before sorting; the moved-from map entries are not read again.
    for (auto& [label, row] : rows) {
        addRow(report.total, row);
        report.rows.push_back(std::move(row));
    }
    report.total.label = "Total";
    if (grouping != ActivityGrouping::day) {
        // The sort is stable, so rows with equal token totals stay in label order.
        std::stable_sort(report.rows.begin(), report.rows.end(), [](const ActivityRow& a, const ActivityRow& b) {
            return a.tokens.total() > b.tokens.total();
        });
    }
    return report;
}

// One decimal is kept below ten of a unit, none above: 1234567 gives "1.2M" and 12345678 gives
// "12M". Rounding can still print 9999999 as "10.0M". Negative counts fall through to the plain
// figure.
std::string shortTokenCount(std::int64_t tokens) {
    char text[32];
    const double n = static_cast<double>(tokens);
    if (tokens >= 1'000'000'000)
        std::snprintf(text, sizeof text, "%.1fB", n / 1e9);
    else if (tokens >= 10'000'000)
        std::snprintf(text, sizeof text, "%.0fM", n / 1e6);
    else if (tokens >= 1'000'000)
        std::snprintf(text, sizeof text, "%.1fM", n / 1e6);
    else if (tokens >= 10'000)
        std::snprintf(text, sizeof text, "%.0fk", n / 1e3);
    else if (tokens >= 1'000)
        std::snprintf(text, sizeof text, "%.1fk", n / 1e3);
    else
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(tokens));
    return text;
}

std::string costText(const ActivityRow& row) {
    if (!row.costKnown) return "—";
    char text[32];
    // "*" marks a sum that left out tokens which had no price.
    std::snprintf(text, sizeof text, "$%.2f%s", row.cost, row.costComplete ? "" : "*");
    return text;
}

std::string activityTable(const ActivityReport& report) {
    const std::vector<std::string> heads{groupName(report.grouping),
                                         "calls",
                                         "input",
                                         "cache write",
                                         "cache read",
                                         "output",
                                         "reasoning",
                                         "total",
                                         "est. cost"};
    // The table shows one cache-write column, the sum of the 5m and 1h writes; JSON and CSV keep
    // them apart.
    auto cells = [](const ActivityRow& r) {
        return std::vector<std::string>{r.label,
                                        number(r.calls),
                                        number(r.tokens.input),
                                        number(r.tokens.cacheWrite5m + r.tokens.cacheWrite1h),
                                        number(r.tokens.cacheRead),
                                        number(r.tokens.output),
                                        number(r.tokens.reasoning),
                                        number(r.tokens.total()),
                                        costText(r)};
    };
    std::vector<std::vector<std::string>> lines{heads};
    for (const auto& r : report.rows) lines.push_back(cells(r));
    lines.push_back(cells(report.total));
    // Each column is as wide as its widest cell across the header, the rows and the total, so the
    // pad below can never go negative.
    std::vector<std::size_t> widths(heads.size(), 0);
    for (const auto& line : lines)
        for (std::size_t i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], displayWidth(line[i]));
    std::string out;
    // Trailing spaces are trimmed so that a short last cell leaves no padding at the line's end.
    auto emit = [&](const std::vector<std::string>& line) {
        std::string text;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const std::string pad(widths[i] - displayWidth(line[i]), ' ');
            // The label column reads left to right, the figures line up on the right.
            text += i == 0 ? line[i] + pad : "  " + pad + line[i];
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out += text + "\n";
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The dashed rule goes just above the last line, the total. Its length is each width plus
        // the two-space gap, less one gap: the full width of a line.
        if (i == lines.size() - 1) {
            std::size_t rule = 0;
            for (auto w : widths) rule += w + 2;
            out += std::string(rule - 2, '-') + "\n";
        }
        emit(lines[i]);
    }
    out += "Since " + formatDay(report.fromDay) +
           ". Costs are estimates at API list prices, not what you paid; \"—\" is a model without a list price";
    // The "*" note is printed only when the total itself is incomplete.
    out += report.total.costComplete ? ".\n" : ", and \"*\" a sum that leaves such a model out.\n";
    return out;
}

std::string activityJSON(const ActivityReport& report) {
    auto row = [](const ActivityRow& r) {
        // An unpriced cost is written as null rather than 0, so that it reads differently from a
        // free row.
        nlohmann::json j{{"calls", r.calls},
                         {"input", r.tokens.input},
                         {"cacheWrite5m", r.tokens.cacheWrite5m},
                         {"cacheWrite1h", r.tokens.cacheWrite1h},
                         {"cacheRead", r.tokens.cacheRead},
                         {"output", r.tokens.output},
                         {"reasoning", r.tokens.reasoning},
                         {"total", r.tokens.total()},
                         {"estimatedCostUSD", r.costKnown ? nlohmann::json(r.cost) : nlohmann::json(nullptr)},
                         {"costComplete", r.costComplete}};
        return j;
    };
    nlohmann::json rows = nlohmann::json::array();
    for (const auto& r : report.rows) {
        auto j = row(r);
        // Each row's label goes under a key named for the grouping. The total row gets no label
        // key.
        j[groupName(report.grouping)] = r.label;
        rows.push_back(std::move(j));
    }
    nlohmann::json out{{"since", formatDay(report.fromDay)},
                       {"by", groupName(report.grouping)},
                       {"rows", std::move(rows)},
                       {"total", row(report.total)},
                       {"costNote", "estimates at API list prices, not what was paid"}};
    // Folder names need not be UTF-8: replace what is not, rather than fail.
    return out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// Unlike the table, the CSV has no total row. An unpriced cost is left as an empty field, and
// known costs keep four decimals.
std::string activityCSV(const ActivityReport& report) {
    std::string out = std::string(groupName(report.grouping)) +
                      ",calls,input,cache_write_5m,cache_write_1h,cache_read,output,reasoning,total,"
                      "estimated_cost_usd\n";
    for (const auto& r : report.rows) {
        char cost[32] = "";
        if (r.costKnown) std::snprintf(cost, sizeof cost, "%.4f", r.cost);
        out += csvField(r.label) + "," + std::to_string(r.calls) + "," + std::to_string(r.tokens.input) + "," +
               std::to_string(r.tokens.cacheWrite5m) + "," + std::to_string(r.tokens.cacheWrite1h) + "," +
               std::to_string(r.tokens.cacheRead) + "," + std::to_string(r.tokens.output) + "," +
               std::to_string(r.tokens.reasoning) + "," + std::to_string(r.tokens.total()) + "," + cost + "\n";
    }
    return out;
}

}  // namespace tallyglass
