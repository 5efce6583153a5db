// The benchmark table. Each suite contributes rows; a new measurement is one more
// entry in `suites` below.
//
//   tallyglass_bench [--only NAME] [--delay-ms N] [--repeats N] [--idle-seconds N]
//                    [--print-snapshot SERVICE]

#include "ActivityBench.h"
#include "BenchTable.h"
#include "IdleBench.h"
#include "LaunchBench.h"
#include "MemoryBench.h"
#include "PreviewBench.h"
#include "QuitBench.h"
#include "RefreshLatencyBench.h"
#include "ToolSignInsBench.h"
#include "UIStallBench.h"

#include "support/TestDataHome.h"

#include "model/ProviderID.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tallyglass;
using namespace tallyglass::bench;

// The parsed command line; an empty `only` runs every suite.
struct Options {
    std::string only;
    RefreshLatencyOptions refresh;
    std::chrono::seconds idleWindow{60};
    // Which provider's snapshot to print after the table, if any.
    std::optional<ProviderID> printSnapshot;
};

// A table section: `name` is what --only matches, and `rows` gets the options and the snapshot map
// shared across suites, which only the refresh suite fills.
struct Suite {
    std::string_view name;
    std::function<std::vector<BenchRow>(const Options&, std::map<ProviderID, ProviderSnapshot>&)> rows;
};

// The suites that start the real program come first: the refresh suite leaves a token in
// the keyring, and they measure a program that has none.
const std::vector<Suite> suites = {
    {"launch", [](const Options&, auto&) { return launchRows(); }},
    {"preview", [](const Options&, auto&) { return previewRows(); }},
    {"idle", [](const Options& o, auto&) { return idleRows(o.idleWindow); }},
    {"memory", [](const Options&, auto&) { return memoryRows(); }},
    {"quit", [](const Options&, auto&) { return quitRows(); }},
    {"refresh", [](const Options& o, auto& snapshots) { return refreshLatencyRows(o.refresh, snapshots); }},
    {"sign-ins", [](const Options&, auto&) { return toolSignInRows(); }},
    {"ui-stall", [](const Options&, auto&) { return uiStallRows(); }},
    {"activity", [](const Options&, auto&) { return activityRows(); }},
};

// Exit status 2 marks a bad command line, distinct from 1 for missed goals.
int usage() {
    std::cerr << "usage: tallyglass_bench [--only launch|preview|idle|memory|quit|refresh|sign-ins|ui-stall|activity] "
                 "[--delay-ms N] [--repeats N] "
                 "[--idle-seconds N] [--print-snapshot claude|copilot|cursor|openai]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Every flag takes a value, so a flag in last place is an error.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (value == nullptr) return usage();
        ++i;
        // Numeric flags need a positive value; atoi returns 0 for text that isn't a number, so
        // such values fall through to usage.
        if (arg == "--only") {
            options.only = value;
        } else if (arg == "--delay-ms" && std::atoi(value) > 0) {
            options.refresh.delay = std::chrono::milliseconds(std::atoi(value));
        } else if (arg == "--repeats" && std::atoi(value) > 0) {
            options.refresh.repeats = std::atoi(value);
        } else if (arg == "--idle-seconds" && std::atoi(value) > 0) {
            options.idleWindow = std::chrono::seconds(std::atoi(value));
        } else if (arg == "--print-snapshot" && providerIDFromRawValue(value)) {
            // The raw value must name a known provider, or the chain ends at usage.
            options.printSnapshot = providerIDFromRawValue(value);
        } else {
            return usage();
        }
    }

    // An --only name must match a suite, or the program exits with usage.
    const bool known = options.only.empty() || std::any_of(suites.begin(), suites.end(), [&](const Suite& suite) {
                           return suite.name == options.only;
                       });
    if (!known) return usage();

    // Cookies and captures go to a throwaway folder, never the user's.
    test::testDataHome();

    std::vector<BenchRow> rows;
    std::map<ProviderID, ProviderSnapshot> snapshots;
    // Suites run in the vector's order, and their rows are appended into one table.
    for (const Suite& suite : suites) {
        if (!options.only.empty() && suite.name != options.only) continue;
        for (BenchRow& row : suite.rows(options, snapshots)) rows.push_back(std::move(row));
    }
    printTable(std::cout, rows);

    if (options.printSnapshot) {
        const auto found = snapshots.find(*options.printSnapshot);
        // Reached when the snapshot was never taken, for instance when --only skipped the refresh
        // suite.
        if (found == snapshots.end()) {
            std::cerr << "no snapshot of " << rawValue(*options.printSnapshot) << " was taken\n";
            return 1;
        }
        // Parsed and dumped with a two-space indent to pretty-print the snapshot's JSON text.
        std::cout << "\n" << nlohmann::json::parse(found->second.toJSONText()).dump(2) << "\n";
    }
    // Exit 0 only when every row meets its goal; a failed row never does, since meetsGoal requires
    // an empty failure.
    bool allMet = true;
    for (const BenchRow& row : rows) allMet = allMet && row.meetsGoal();
    return allMet ? 0 : 1;
}
