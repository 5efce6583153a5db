#pragma once

#include "activity/TokenCounts.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallyglass {

// API list prices, in US dollars per million tokens, as dated data: the table shipped in
// data/activity-prices.json (built into the program) and, over it, a user's own file of
// the same shape. A cost made from them is an estimate at list prices — what the same
// calls would have cost through the API — never what a subscriber paid.
class PriceTable {
public:
    struct Price {
        std::string model;  // a name, or the start of names that go on with '-'
        int from = 0;       // YYYYMMDD
        double input = 0, cacheWrite5m = 0, cacheWrite1h = 0, cacheRead = 0, output = 0;
        bool user = false;
    };

    // The shipped table, plus the user's file when given and readable. A user file that
    // cannot be read or parsed leaves the shipped prices alone and says why in problem().
    static PriceTable load(const std::optional<std::filesystem::path>& userFile);
    // $XDG_CONFIG_HOME/tallyglass/prices.json.
    static std::filesystem::path defaultUserFile();

    // Parses a table in the shipped shape; throws std::invalid_argument with the reason.
    static std::vector<Price> parse(std::string_view json, bool user);

    explicit PriceTable(std::vector<Price> prices = {}) : prices_(std::move(prices)) {}

    // The price of `model` on `day` (YYYYMMDD): the longest matching name, then the entry
    // in force that day (a day before every entry takes the earliest), the user's first.
    const Price* find(std::string_view model, int day) const;

    // The estimated cost of `tokens` of `model` used on `day`; none for a model the table
    // does not know.
    std::optional<double> cost(std::string_view model, int day, const TokenCounts& tokens) const;

    const std::string& problem() const { return problem_; }

private:
    std::vector<Price> prices_;
    std::string problem_;
};

}  // namespace tallyglass
