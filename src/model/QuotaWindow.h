#pragma once

#include "model/Date.h"
#include "model/Decoder.h"
#include "model/Overage.h"
#include "model/QuotaSeverity.h"
#include "model/QuotaUnit.h"
#include "model/WindowKind.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace tallyglass {

// One allowance or limit of a service. `label` is its identity within a snapshot.
struct QuotaWindow {
    std::string label{};
    WindowKind kind = WindowKind::cycle;
    std::optional<double> usedFraction{};
    QuotaUnit unit = QuotaUnit::requests;
    std::optional<double> used{};
    std::optional<double> limit{};
    std::optional<Date> resetsAt{};
    std::optional<std::string> detail{};
    bool isUnlimited = false;
    std::optional<Overage> overage{};
    std::optional<QuotaSeverity> severity{};
    bool isActive = false;

    // A number written in this window's unit.
    std::string format(double value) const;
    // The short form of a large count (2.5M, 1.0K, 999).
    static std::string compact(double value);
    // How much of the allowance is used ("120 / 300 requests used").
    std::optional<std::string> quantityText() const;
    // The line about additional usage.
    std::optional<std::string> overageText() const;

    static QuotaWindow decode(const Decoder& d);
    nlohmann::json toJSON() const;

    friend bool operator==(const QuotaWindow&, const QuotaWindow&) = default;
};

}  // namespace tallyglass
