#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tallyglass {

// The rate limits the service last sent to the Codex CLI, as the CLI wrote them to its
// session log ("event_msg" lines of type "token_count", member `rate_limits`). The CLI
// writes one such line per limit family it hears of ("codex" for the plan's own windows,
// another `limit_id` for, say, one model's limit), each replacing the last of its family:
// the newest line of each family is what holds. Figures as written; turning them into
// windows is the ChatGPT adapter's job.
struct CodexRateLimits {
    struct Window {
        std::optional<double> usedPercent{};
        std::optional<double> windowMinutes{};
        // Seconds since 1970.
        std::optional<double> resetsAt{};
        // Older CLIs: seconds after the line's timestamp.
        std::optional<double> resetsInSeconds{};

        friend bool operator==(const Window&, const Window&) = default;
    };

    struct Credits {
        std::optional<bool> hasCredits{};
        std::optional<bool> unlimited{};
        std::optional<std::string> balance{};

        friend bool operator==(const Credits&, const Credits&) = default;
    };

    // A workspace member's spend cap (business workspaces), in credits.
    struct SpendCap {
        std::optional<double> limit{};
        std::optional<double> used{};
        std::optional<double> usedPercent{};
        std::optional<bool> reached{};

        friend bool operator==(const SpendCap&, const SpendCap&) = default;
    };

    // The newest line of one limit family.
    struct Family {
        std::optional<std::string> limitID{};
        std::optional<std::string> limitName{};
        std::optional<Window> primary{};
        std::optional<Window> secondary{};
        std::optional<Credits> credits{};
        std::optional<std::string> planType{};
        std::optional<std::string> rateLimitReachedType{};
        std::optional<SpendCap> individualLimit{};
        // The log line's own timestamp, as written (ISO 8601, e.g.
        // "2026-03-15T14:05:09.123Z"): when the service said this.
        std::string timestamp{};

        // The plan's own limit: id "codex", or no id at all (CLIs before the families).
        bool isPlan() const { return !limitID || *limitID == "codex"; }

        friend bool operator==(const Family&, const Family&) = default;
    };

    // The plan's family first when the log holds one, then the others by limit id.
    std::vector<Family> families{};

    // The plan's family; null when the log holds none.
    const Family* plan() const { return !families.empty() && families.front().isPlan() ? &families.front() : nullptr; }

    friend bool operator==(const CodexRateLimits&, const CodexRateLimits&) = default;
};

}  // namespace tallyglass
