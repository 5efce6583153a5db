#include "model/QuotaWindow.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace tallyglass {
namespace {

// The text of printf's "%.<precision>f" in the "C" locale. to_chars rounds the binary
// value exactly as glibc's printf does (0.05 is written 0.1, ties to even) but never
// looks at the process locale, which the desktop app sets to the user's (a German
// locale would otherwise write "2,5").
std::string fixed(double value, int precision) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // The largest double has 309 integer digits.
    std::array<char, 400> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, precision);
    return std::string(buffer.data(), result.ptr);
}

// A whole number as a plain decimal integer. Beyond the 64-bit range (where a cast
// would be undefined) the exact digits are written the same way; infinity is "inf".
std::string integerText(double whole) {
    constexpr double int64Bound = 9223372036854775808.0;  // 2^63
    if (whole >= -int64Bound && whole < int64Bound) {
        return std::to_string(static_cast<int64_t>(whole));
    }
    return fixed(whole, 0);
}

std::string withWord(std::string text, QuotaUnit unit) {
    if (const auto word = unitWord(unit)) {
        text += ' ';
        text += *word;
    }
    return text;
}

}  // namespace

std::string QuotaWindow::format(double value) const {
    switch (unit) {
        case QuotaUnit::tokens: return compact(value);
        case QuotaUnit::usd: return "$" + fixed(value, 2);
        case QuotaUnit::percent: return fixed(value, 0) + "%";
        case QuotaUnit::requests:
        case QuotaUnit::credits: break;
    }
    // std::round rounds half away from zero; NaN is never whole.
    if (value == std::round(value)) return integerText(value);
    return fixed(value, 1);
}

std::string QuotaWindow::compact(double value) {
    // Infinity would otherwise be written "infM".
    if (!std::isfinite(value)) return fixed(value, 0);
    if (value >= 1'000'000) return fixed(value / 1'000'000, 1) + "M";
    if (value >= 1'000) return fixed(value / 1'000, 1) + "K";
    return integerText(std::trunc(value));
}

std::optional<std::string> QuotaWindow::quantityText() const {
    if (unit == QuotaUnit::percent && used && limit == 100.0) {
        // A service may say -4 or 130; "-4% used" means nothing to a reader. The share
        // shown stays within the allowance; `used` itself keeps what the service said.
        return format(std::isnan(*used) ? *used : std::clamp(*used, 0.0, 100.0)) + " used";
    }
    if (!used) {
        if (!limit) return std::nullopt;
        return withWord(format(*limit), unit) + " included";
    }
    if (!limit) return withWord(format(*used), unit) + " used";
    return withWord(format(*used) + " / " + format(*limit), unit) + " used";
}

std::optional<std::string> QuotaWindow::overageText() const {
    if (!overage) return std::nullopt;
    if (!(overage->count > 0)) {
        return overage->permitted ? "Additional usage enabled" : "Additional usage off";
    }
    std::string text = "Additional usage: " + format(overage->count);
    if (overage->entitlement) text += " / " + format(*overage->entitlement);
    return withWord(std::move(text), unit);
}

QuotaWindow QuotaWindow::decode(const Decoder& d) {
    return {
        .label = d.required<std::string>("label"),
        .kind = d.required<WindowKind>("kind"),
        .usedFraction = d.optional<double>("usedFraction"),
        .unit = d.required<QuotaUnit>("unit"),
        .used = d.optional<double>("used"),
        .limit = d.optional<double>("limit"),
        .resetsAt = d.optional<Date>("resetsAt"),
        .detail = d.optional<std::string>("detail"),
        .isUnlimited = d.required<bool>("isUnlimited"),
        .overage = d.optional<Overage>("overage"),
        .severity = d.optional<QuotaSeverity>("severity"),
        .isActive = d.required<bool>("isActive"),
    };
}

nlohmann::json QuotaWindow::toJSON() const {
    nlohmann::json json{
        {"label", label},       {"kind", rawValue(kind)}, {"unit", rawValue(unit)}, {"isUnlimited", isUnlimited},
        {"isActive", isActive},
    };
    if (usedFraction) json["usedFraction"] = *usedFraction;
    if (used) json["used"] = *used;
    if (limit) json["limit"] = *limit;
    if (resetsAt) json["resetsAt"] = resetsAt->timeIntervalSinceReferenceDate;
    if (detail) json["detail"] = *detail;
    if (overage) json["overage"] = overage->toJSON();
    if (severity) json["severity"] = rawValue(*severity);
    return json;
}

}  // namespace tallyglass
