#include "auth/tools/CodexSpendCap.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tallyglass::CodexSpendCap {
namespace {

// A JSON number, or a decimal written as text as the service writes credit amounts.
std::optional<double> amount(const nlohmann::json& value) {
    double result = 0;
    if (value.is_number()) {
        result = value.get<double>();
    } else if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
        if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    } else {
        return std::nullopt;
    }
    return std::isfinite(result) ? std::optional(result) : std::nullopt;
}

std::optional<double> firstAmount(const nlohmann::json& object, std::initializer_list<std::string_view> keys) {
    for (const std::string_view key : keys) {
        if (const auto found = object.find(key); found != object.end()) {
            if (auto value = amount(*found)) return value;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<CodexRateLimits::SpendCap> read(const nlohmann::json& individualLimit, std::optional<bool> reached) {
    CodexRateLimits::SpendCap cap{.reached = reached};
    if (individualLimit.is_object()) {
        cap.limit = firstAmount(individualLimit, {"limit", "amount", "value"});
        cap.used = firstAmount(individualLimit, {"used", "spent"});
        cap.usedPercent = firstAmount(individualLimit, {"used_percent"});
        if (const auto flag = individualLimit.find("reached"); flag != individualLimit.end() && flag->is_boolean()) {
            cap.reached = flag->get<bool>();
        }
    } else {
        cap.limit = amount(individualLimit);
    }
    if (!cap.limit && !cap.used && !cap.usedPercent && cap.reached != true) return std::nullopt;
    return cap;
}

}  // namespace tallyglass::CodexSpendCap
