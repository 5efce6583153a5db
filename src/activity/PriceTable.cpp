/*
 * Holds dated per-model list prices and turns token counts into an estimated dollar cost. The
 * shipped table is parsed first, and a user's file, when readable and valid, is appended after it.
 * A lookup then picks the longest matching model name, then the entry in force on the day, and the
 * user's entry when two share a date.
 */
#include "activity/PriceTable.h"

#include "activity/LogTime.h"
#include "auth/LocalFile.h"
#include "auth/PrivateFiles.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace tallyglass {

// The shipped table's text (generated from data/activity-prices.json at build time).
extern const char* const shippedPrices;

namespace {

// "abc-1-mini" matches the name "abc-1" because a '-' follows it, but "abc-10" does not.
bool matches(std::string_view model, std::string_view name) {
    return model == name ||
           (model.size() > name.size() && model.substr(0, name.size()) == name && model[name.size()] == '-');
}

double priceField(const nlohmann::json& entry, const char* name) {
    // An absent price counts as 0, while a negative or non-numeric one rejects the whole table.
    if (!entry.contains(name)) return 0;
    const auto& value = entry.at(name);
    if (!value.is_number() || value.get<double>() < 0)
        throw std::invalid_argument(std::string("\"") + name + "\" is not a price");
    return value.get<double>();
}

}  // namespace

std::vector<PriceTable::Price> PriceTable::parse(std::string_view json, bool user) {
    // Parsing without exceptions yields a discarded value on bad JSON, which fails the object
    // check and is reported as a missing list.
    const auto document = nlohmann::json::parse(json, nullptr, false);
    if (!document.is_object() || !document.contains("prices") || !document.at("prices").is_array())
        throw std::invalid_argument("no \"prices\" list");
    std::vector<Price> prices;
    for (const auto& entry : document.at("prices")) {
        if (!entry.is_object()) throw std::invalid_argument("a price entry is not an object");
        const auto from = entry.contains("from") && entry.at("from").is_string()
                              ? parseDay(entry.at("from").get<std::string>())
                              : std::nullopt;
        if (!from) throw std::invalid_argument("a price entry has no \"from\" date (YYYY-MM-DD)");
        if (!entry.contains("models") || !entry.at("models").is_array())
            throw std::invalid_argument("a price entry has no \"models\" list");
        Price price;
        price.from = *from;
        price.input = priceField(entry, "input");
        price.cacheWrite5m = priceField(entry, "cacheWrite5m");
        price.cacheWrite1h = priceField(entry, "cacheWrite1h");
        price.cacheRead = priceField(entry, "cacheRead");
        price.output = priceField(entry, "output");
        price.user = user;
        // Each model name gets its own copy of the entry's date and prices, so an entry with three
        // names adds three Prices.
        for (const auto& model : entry.at("models")) {
            if (!model.is_string() || model.get<std::string>().empty())
                throw std::invalid_argument("a model name is not a text");
            price.model = model.get<std::string>();
            prices.push_back(price);
        }
    }
    return prices;
}

std::filesystem::path PriceTable::defaultUserFile() {
    return PrivateFiles::configHome() / "tallyglass" / "prices.json";
}

PriceTable PriceTable::load(const std::optional<std::filesystem::path>& userFile) {
    // A shipped table that fails to parse throws out of load; only the user file's failures become
    // problem_.
    PriceTable table(parse(shippedPrices, false));
    if (!userFile) return table;
    const auto reading = LocalFile::read(*userFile, LocalFile::smallFileCap, LocalFile::Links::follow);
    if (!reading.ok()) {
        // A missing user file leaves problem() empty, and any other read failure is described.
        if (*reading.problem != LocalFile::Problem::missing)
            table.problem_ = LocalFile::describe(*reading.problem, userFile->string(), LocalFile::smallFileCap);
        return table;
    }
    try {
        auto own = parse(reading.bytes, true);
        // Appended only after the whole file has parsed, so one bad entry keeps all of the user's
        // prices out.
        table.prices_.insert(table.prices_.end(), own.begin(), own.end());
    } catch (const std::invalid_argument& error) {
        table.problem_ = userFile->string() + " is not used: " + error.what();
    }
    return table;
}

const PriceTable::Price* PriceTable::find(std::string_view model, int day) const {
    std::size_t longest = 0;
    // The first pass finds the longest matching name, so a more specific name wins over a shorter
    // prefix whatever the dates.
    for (const auto& p : prices_)
        if (matches(model, p.model)) longest = std::max(longest, p.model.size());
    if (longest == 0) return nullptr;
    const Price* inForce = nullptr;
    const Price* earliest = nullptr;
    for (const auto& p : prices_) {
        if (p.model.size() != longest || !matches(model, p.model)) continue;
        if (!earliest || p.from < earliest->from || (p.from == earliest->from && p.user)) earliest = &p;
        // With entries from 20250101 and 20250601, day 20250315 takes the first. Day 20241201 is
        // before both, so it falls back to the earliest, 20250101.
        if (p.from <= day && (!inForce || p.from > inForce->from || (p.from == inForce->from && p.user))) inForce = &p;
    }
    return inForce ? inForce : earliest;
}

std::optional<double> PriceTable::cost(std::string_view model, int day, const TokenCounts& t) const {
    const Price* p = find(model, day);
    if (!p) return std::nullopt;
    const double dollars =
        static_cast<double>(t.input) * p->input + static_cast<double>(t.cacheWrite5m) * p->cacheWrite5m +
        static_cast<double>(t.cacheWrite1h) * p->cacheWrite1h + static_cast<double>(t.cacheRead) * p->cacheRead +
        static_cast<double>(t.output + t.reasoning) * p->output;
    // Prices are per million tokens, so 2000 input tokens at 3 give 6000 / 1e6 = 0.006 dollars.
    // Reasoning tokens are billed at the output rate.
    return dollars / 1e6;
}

}  // namespace tallyglass
