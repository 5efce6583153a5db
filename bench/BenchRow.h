#pragma once

#include <exception>
#include <string>
#include <utility>

namespace tallyglass::bench {

// One line of the benchmark table: a measured figure beside the goal it must meet.
struct BenchRow {
    std::string name;
    double figure = 0;
    double goal = 0;
    // How the figure reads ("×" for a ratio, " ms", " MB").
    std::string unit;
    // Whether the figure must stay at or below the goal (a latency) or reach it.
    bool atMost = true;
    // What was measured, in a few words ("median of 5, 2 round trips of 150 ms").
    std::string detail;
    // Set when the row could not be measured; the figure is then meaningless.
    std::string failure;

    bool meetsGoal() const { return failure.empty() && (atMost ? figure <= goal : figure >= goal); }
};

// A row with its name, goal and unit, measured by `measure` (which sets the figure and the
// detail); whatever it throws is the row's failure.
template <class Measure>
BenchRow measuredRow(std::string name, double goal, std::string unit, Measure measure) {
    BenchRow row;
    row.name = std::move(name);
    row.goal = goal;
    row.unit = std::move(unit);
    try {
        measure(row);
    } catch (const std::exception& error) {
        row.failure = error.what();
    }
    return row;
}

}  // namespace tallyglass::bench
