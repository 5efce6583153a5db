#pragma once

#include <optional>
#include <string>

namespace tallyglass {

// The rate limits the service last sent to the Codex CLI, as the CLI wrote them to its
// session log ("event_msg" lines of type "token_count", member `rate_limits`). Figures as
// written; turning them into windows is the ChatGPT adapter's job.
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

    std::optional<std::string> limitID{};
    std::optional<std::string> limitName{};
    std::optional<Window> primary{};
    std::optional<Window> secondary{};
    std::optional<Credits> credits{};
    std::optional<std::string> planType{};
    std::optional<std::string> rateLimitReachedType{};
    // The log line's own timestamp, as written (ISO 8601, e.g. "2026-03-15T14:05:09.123Z"):
    // when the service said this.
    std::string timestamp{};

    friend bool operator==(const CodexRateLimits&, const CodexRateLimits&) = default;
};

}  // namespace tallyglass
