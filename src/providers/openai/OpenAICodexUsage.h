#pragma once

#include "auth/tools/CodexRateLimits.h"
#include "model/Date.h"
#include "model/Decoder.h"
#include "model/QuotaWindow.h"
#include "model/UsageSection.h"
#include "net/LenientDate.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallyglass {

// The Codex and plan rate limits of the account ("backend-api/wham/usage"). Every limit
// is a percentage of an unpublished allowance over a rolling window, so every window
// built from it is a percent window out of 100.
struct OpenAICodexUsage {
    struct Window {
        std::optional<double> usedPercent;
        std::optional<double> limitWindowSeconds;
        std::optional<double> resetAfterSeconds;
        std::optional<LenientDate> resetAt;

        static Window decode(const Decoder& d);
    };

    struct Limit {
        std::optional<bool> allowed;
        std::optional<bool> limitReached;
        std::optional<Window> primaryWindow;
        std::optional<Window> secondaryWindow;
        // Why the limit was reached, when the service says ("rate_limit_reached_type").
        std::optional<std::string> reachedType;

        static Limit decode(const Decoder& d);
    };

    struct NamedLimit {
        std::optional<std::string> limitName;
        std::optional<std::string> meteredFeature;
        std::optional<Limit> rateLimit;

        static NamedLimit decode(const Decoder& d);
    };

    struct Credits {
        std::optional<bool> hasCredits;
        std::optional<bool> unlimited;
        // Sent as text; the service's decimal is shown exactly as written.
        std::optional<std::string> balance;
        std::optional<bool> overageLimitReached;

        static Credits decode(const Decoder& d);
    };

    struct ResetCredits {
        std::optional<int64_t> availableCount;
        std::optional<int64_t> applicableAvailableCount;

        static ResetCredits decode(const Decoder& d);
    };

    struct ModelUsage {
        std::optional<bool> available;
        std::optional<LenientDate> availableAt;
        std::optional<bool> creditsWouldEnable;

        static ModelUsage decode(const Decoder& d);
    };

    std::optional<Limit> rateLimit;
    std::optional<std::vector<NamedLimit>> additionalRateLimits;
    std::optional<Credits> credits;
    std::optional<ResetCredits> rateLimitResetCredits;
    std::optional<std::map<std::string, ModelUsage>> modelUsage;
    // A workspace member's own spend cap ("spend_control": reached, individual_limit).
    std::optional<CodexRateLimits::SpendCap> spendCap;

    // The plan limit's windows, then those of each additional limit, labels made unique.
    // `now` anchors resets the service gives as "seconds from now".
    std::vector<QuotaWindow> windows(Date now) const;
    std::vector<std::string> notes() const;
    // "Credits & resets" and "Model availability", each only when it has rows.
    std::vector<UsageSection> sections() const;

    // A limit's windows. One the service flagged (limit reached, not allowed) is critical
    // and says so in its detail, with the reason the service gave when it gave one.
    static std::vector<QuotaWindow> windows(const std::optional<Limit>& limit, std::string_view name, Date now);
    // The words for a reason the service gives ("rate_limit_reached" → "Rate limit
    // reached"; a bare reason reads "Limit reached — <reason>").
    static std::string reachedNote(std::string_view reachedType);
    // The reason as a text, whether sent as a string or as an object with a "type".
    static std::optional<std::string> reachedTypeText(const nlohmann::json& value);
    // The member's spend cap as a window ("Spend cap"), in credits or, when only a share
    // is known, in percent; none without a figure or a verdict.
    static std::optional<QuotaWindow> spendWindow(const CodexRateLimits::SpendCap& cap);
    // Seconds as a short length: 5h, 7d, 90m, 45s; none for zero, negative or absent.
    static std::optional<std::string> duration(std::optional<double> seconds);
    // Second and later windows with the same label get " #2", " #3", ...
    static std::vector<QuotaWindow> uniquingLabels(std::vector<QuotaWindow> windows);

    // Rejects a body with neither "rate_limit" nor "credits": that is not a usage answer.
    static OpenAICodexUsage decode(const Decoder& d);
};

}  // namespace tallyglass
