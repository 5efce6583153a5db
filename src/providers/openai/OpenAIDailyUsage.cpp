/*
 * Decodes the daily Codex usage breakdown and turns it into display sections. The decode functions
 * build Day and Model records through the Decoder. sections orders the days by their date text,
 * totals each of the newest seven, then ranks the newest day's surfaces and models by value,
 * largest first. formatted and surfaceName supply each row's text, using the decimal and
 * capitalisation helpers from OpenAIText.
 */
#include "providers/openai/OpenAIDailyUsage.h"

#include "providers/openai/OpenAIText.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tallyglass {
namespace {

// Caps the daily section at seven rows; with fewer days, every day is shown.
constexpr std::size_t shownDays = 7;

// A row with only a label and a value; detail and fraction are left empty because these sections
// show plain figures.
UsageStat row(std::string label, std::string value) {
    UsageStat stat;
    stat.label = std::move(label);
    stat.value = std::move(value);
    stat.detail = std::nullopt;
    stat.fraction = std::nullopt;
    return stat;
}

// Largest first; equal values by key so the order never depends on the body's order.
void sortByValueThenKey(std::vector<std::pair<std::string, double>>& entries) {
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        return a.first < b.first;
    });
}

}  // namespace

OpenAIDailyUsage::Model OpenAIDailyUsage::Model::decode(const Decoder& d) {
    Model model;
    model.model = d.required<std::string>("model");
    model.credits = d.required<double>("credits");
    return model;
}

OpenAIDailyUsage::Day OpenAIDailyUsage::Day::decode(const Decoder& d) {
    Day day;
    day.date = d.required<std::string>("date");
    // The surface map is required, so a day without it fails the whole decode; the model list may
    // be absent.
    day.productSurfaceUsageValues = d.required<std::map<std::string, double>>("product_surface_usage_values");
    day.models = d.optional<std::vector<Model>>("models");
    return day;
}

OpenAIDailyUsage OpenAIDailyUsage::decode(const Decoder& d) {
    OpenAIDailyUsage usage;
    usage.data = d.required<std::vector<Day>>("data");
    usage.units = d.required<std::string>("units");
    return usage;
}

// Known keys map to fixed names. Any other key has its underscores turned into spaces and each
// word capitalised, so "code_review_bot" reads "Code Review Bot".
std::string OpenAIDailyUsage::surfaceName(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> names{{
        {"cli", "CLI"},
        {"vscode", "Extension"},
        {"web", "Cloud"},
        {"work_web", "Web"},
        {"desktop_app", "Desktop app"},
        {"work_desktop", "Desktop (Work)"},
        {"github_code_review", "GitHub code review"},
        {"agent_identity", "Access tokens"},
        {"unknown", "Uncategorized"},
        {"sdk", "SDK"},
    }};
    for (const auto& [known, name] : names) {
        if (key == known) return std::string(name);
    }
    std::string spaced(key);
    std::replace(spaced.begin(), spaced.end(), '_', ' ');
    return openai::capitalizedWords(spaced);
}

std::string OpenAIDailyUsage::formatted(double value) const {
    // Positive values below 0.1 would print as "0.0" and look like nothing, so they read "<0.1"
    // instead. For example, 0.04 gives "<0.1%" and 12.46 gives "12.5%". Any units other than
    // "percent" get " credits".
    const std::string number = (value > 0 && value < 0.1) ? "<0.1" : openai::oneDecimal(value);
    return number + (units == "percent" ? "%" : " credits");
}

std::vector<UsageSection> OpenAIDailyUsage::sections() const {
    // Any other units yield no sections, since formatted only labels these two.
    if (units != "percent" && units != "credits") return {};
    std::vector<const Day*> days;
    for (const Day& day : data) days.push_back(&day);
    // Dates are year-month-day text, so text order is date order. The stable sort keeps same-dated
    // days in body order.
    std::stable_sort(days.begin(), days.end(), [](const Day* a, const Day* b) { return a->date < b->date; });
    if (days.empty()) return {};
    // After the ascending sort, the last day is the newest; the product and model sections
    // describe only this day.
    const Day& newest = *days.back();

    std::vector<UsageSection> result;

    UsageSection daily{"Daily usage \u00b7 last 7 days", "Approximate; may be delayed up to 6 hours.", {}};
    const std::size_t count = std::min(days.size(), shownDays);
    for (std::size_t i = 0; i < count; ++i) {
        // Walks back from the newest day, so rows run newest first. With 10 days, i = 0..6 picks
        // days[9] down to days[3].
        const Day& day = *days[days.size() - 1 - i];
        double total = 0;
        // Sums every surface of the day, zero and negative values included.
        for (const auto& [surface, value] : day.productSurfaceUsageValues) total += value;
        daily.rows.push_back(row(day.date, formatted(total)));
    }
    result.push_back(std::move(daily));

    std::vector<std::pair<std::string, double>> surfaces;
    for (const auto& [surface, value] : newest.productSurfaceUsageValues) {
        // Only positive surfaces become rows, and the section is skipped when there are none.
        if (value > 0) surfaces.emplace_back(surface, value);
    }
    sortByValueThenKey(surfaces);
    if (!surfaces.empty()) {
        UsageSection byProduct{"Usage by product", newest.date, {}};
        for (const auto& [surface, value] : surfaces)
            byProduct.rows.push_back(row(surfaceName(surface), formatted(value)));
        result.push_back(std::move(byProduct));
    }

    std::map<std::string, double> totals;
    if (newest.models) {
        // A model listed more than once in the day has its entries summed here before ranking.
        for (const Model& model : *newest.models) totals[model.model] += model.credits;
    }
    std::vector<std::pair<std::string, double>> models;
    for (const auto& [model, total] : totals) {
        if (total > 0) models.emplace_back(model, total);
    }
    sortByValueThenKey(models);
    if (!models.empty()) {
        UsageSection byModel{"Usage by model", newest.date, {}};
        for (const auto& [model, total] : models) byModel.rows.push_back(row(model, formatted(total)));
        result.push_back(std::move(byModel));
    }

    return result;
}

}  // namespace tallyglass
