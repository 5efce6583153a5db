#pragma once

#include "model/Date.h"
#include "model/Decoder.h"
#include "model/QuotaWindow.h"

#include <optional>
#include <string>

namespace tallyglass {

// One element of the usage body's "limits" list: a limit that describes itself.
struct ClaudeLimitEntry {
    struct Scope {
        struct Model {
            std::optional<std::string> id;
            // What labels show ("Opus").
            std::optional<std::string> displayName;

            static Model decode(const Decoder& d);
        };

        std::optional<Model> model;

        static Scope decode(const Decoder& d);
    };

    // "session", "weekly_all", "weekly_scoped", ...
    std::optional<std::string> kind;
    // "session" makes the window a short (subcycle) one.
    std::optional<std::string> group;
    // Percentage used; may lie outside 0...100.
    std::optional<double> percent;
    std::optional<std::string> severity;
    std::optional<Scope> scope;
    std::optional<Date> resetsAt;
    std::optional<bool> isActive;

    // "Current session", "Weekly — all models", "Weekly — Opus", else the kind in words.
    std::string label() const;
    // The quota window of this limit; none when the entry carries no percentage.
    std::optional<QuotaWindow> window() const;

    static ClaudeLimitEntry decode(const Decoder& d);

private:
    // The scope's model display name, when the scope names one.
    std::optional<std::string> modelName() const;
};

}  // namespace tallyglass
