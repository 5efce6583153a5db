#pragma once

#include "model/Decoder.h"
#include "model/UsageSection.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallyglass {

// Codex consumption per day, split by product surface and by model
// ("backend-api/wham/usage/daily-token-usage-breakdown"). Every number is in `units`.
struct OpenAIDailyUsage {
    struct Model {
        std::string model;
        double credits = 0;

        static Model decode(const Decoder& d);
    };

    struct Day {
        // Year-month-day as sent; compared as text, never parsed.
        std::string date;
        std::map<std::string, double> productSurfaceUsageValues;
        std::optional<std::vector<Model>> models;

        static Day decode(const Decoder& d);
    };

    std::vector<Day> data;
    std::string units;

    // The last seven days' totals, then the newest day by product and by model. None
    // when the units are neither "percent" nor "credits" or there are no days.
    std::vector<UsageSection> sections() const;
    // One number in this body's units: "12.5%", "12.5 credits", "<0.1%".
    std::string formatted(double value) const;
    // The name of a product surface key ("vscode" -> "Extension").
    static std::string surfaceName(std::string_view key);

    static OpenAIDailyUsage decode(const Decoder& d);
};

}  // namespace tallyglass
