/*
 * Decodes the usage endpoint's answer and turns it into quota windows, notes and stat tables.
 * Every limit goes through one static mapping that labels its windows by name and length, picks a
 * reset time, and marks a reached limit red with a reason. The plan's limit comes first, then each
 * named limit, then an optional spend-cap window, and repeated labels are numbered last; the Codex
 * log reader reuses these same statics. Credits, reset counts and model availability become
 * separate tables, and each table is left out when it has no rows.
 */
#include "providers/openai/OpenAICodexUsage.h"

#include "auth/tools/CodexSpendCap.h"
#include "model/DateTexts.h"
#include "model/ServiceText.h"
#include "providers/openai/OpenAIText.h"

#include <algorithm>
#include <cmath>

namespace tallyglass {
namespace {

// This is the plan's own limit name; label gives it the weekly and 5-hour wordings.
constexpr std::string_view planUsage = "Plan usage";
constexpr double day = 86400;

// Table rows carry text only, so the bar fraction is always left empty.
UsageStat row(std::string label, std::string value, std::optional<std::string> detail = std::nullopt) {
    UsageStat stat;
    stat.label = std::move(label);
    stat.value = std::move(value);
    stat.detail = std::move(detail);
    stat.fraction = std::nullopt;
    return stat;
}

// Example: "Plan usage" over 18000 s gives "5-hour limit", "Codex" over 86400 s gives "Codex
// (1d)", and an unknown or zero length leaves the bare name.
std::string label(std::string_view name, double windowSeconds) {
    if (name == planUsage && windowSeconds == 604800) return "Weekly limit";
    if (name == planUsage && windowSeconds == 18000) return "5-hour limit";
    if (const auto length = OpenAICodexUsage::duration(windowSeconds)) {
        return std::string(name) + " (" + *length + ")";
    }
    return std::string(name);
}

}  // namespace

OpenAICodexUsage::Window OpenAICodexUsage::Window::decode(const Decoder& d) {
    Window window;
    window.usedPercent = d.optional<double>("used_percent");
    window.limitWindowSeconds = d.optional<double>("limit_window_seconds");
    window.resetAfterSeconds = d.optional<double>("reset_after_seconds");
    window.resetAt = d.optional<LenientDate>("reset_at");
    return window;
}

OpenAICodexUsage::Limit OpenAICodexUsage::Limit::decode(const Decoder& d) {
    Limit limit;
    limit.allowed = d.optional<bool>("allowed");
    limit.limitReached = d.optional<bool>("limit_reached");
    limit.primaryWindow = d.optional<Window>("primary_window");
    limit.secondaryWindow = d.optional<Window>("secondary_window");
    if (const auto reached = d.optional<nlohmann::json>("rate_limit_reached_type")) {
        limit.reachedType = reachedTypeText(*reached);
    }
    return limit;
}

OpenAICodexUsage::NamedLimit OpenAICodexUsage::NamedLimit::decode(const Decoder& d) {
    NamedLimit named;
    named.limitName = d.optional<std::string>("limit_name");
    named.meteredFeature = d.optional<std::string>("metered_feature");
    named.rateLimit = d.optional<Limit>("rate_limit");
    return named;
}

OpenAICodexUsage::Credits OpenAICodexUsage::Credits::decode(const Decoder& d) {
    Credits credits;
    credits.hasCredits = d.optional<bool>("has_credits");
    credits.unlimited = d.optional<bool>("unlimited");
    credits.balance = d.optional<std::string>("balance");
    credits.overageLimitReached = d.optional<bool>("overage_limit_reached");
    return credits;
}

OpenAICodexUsage::ResetCredits OpenAICodexUsage::ResetCredits::decode(const Decoder& d) {
    ResetCredits resets;
    resets.availableCount = d.optional<int64_t>("available_count");
    resets.applicableAvailableCount = d.optional<int64_t>("applicable_available_count");
    return resets;
}

OpenAICodexUsage::ModelUsage OpenAICodexUsage::ModelUsage::decode(const Decoder& d) {
    ModelUsage usage;
    usage.available = d.optional<bool>("available");
    usage.availableAt = d.optional<LenientDate>("available_at");
    usage.creditsWouldEnable = d.optional<bool>("credits_would_enable");
    return usage;
}

OpenAICodexUsage OpenAICodexUsage::decode(const Decoder& d) {
    // A null value still counts: the key shows the body is a usage answer.
    if (!d.contains("rate_limit") && !d.contains("credits")) {
        d.dataCorrupted("No recognized OpenAI usage fields.");
    }
    OpenAICodexUsage usage;
    usage.rateLimit = d.optional<Limit>("rate_limit");
    usage.additionalRateLimits = d.optional<std::vector<NamedLimit>>("additional_rate_limits");
    usage.credits = d.optional<Credits>("credits");
    usage.rateLimitResetCredits = d.optional<ResetCredits>("rate_limit_reset_credits");
    usage.modelUsage = d.optional<std::map<std::string, ModelUsage>>("model_usage");
    // The reason beside the limits speaks of the plan's own limit.
    if (const auto reached = d.optional<nlohmann::json>("rate_limit_reached_type"); reached && usage.rateLimit) {
        // A readable top-level reason replaces the one inside rate_limit; an unreadable one leaves
        // that one in place, and with no rate_limit the reason is dropped.
        if (auto type = reachedTypeText(*reached)) usage.rateLimit->reachedType = std::move(type);
    }
    // Read leniently: its shape is not published, and an odd one must not cost the limits.
    if (const auto control = d.optional<nlohmann::json>("spend_control"); control && control->is_object()) {
        // reached stays empty unless the flag is a real boolean. A missing individual_limit is
        // passed as JSON null, so CodexSpendCap::read still receives reached.
        std::optional<bool> reached;
        if (const auto flag = control->find("reached"); flag != control->end() && flag->is_boolean())
            reached = flag->get<bool>();
        const auto cap = control->find("individual_limit");
        usage.spendCap = CodexSpendCap::read(cap == control->end() ? nlohmann::json() : *cap, reached);
    }
    return usage;
}

std::optional<std::string> OpenAICodexUsage::duration(std::optional<double> seconds) {
    // Infinity has no length to show; NaN fails the comparison.
    if (!seconds || !(*seconds > 0) || !std::isfinite(*seconds)) return std::nullopt;
    // Example: 5400 is not a whole number of days or hours but is 90 whole minutes, giving "90m";
    // 18000 gives "5h"; 90.4 rounds to 90, which is not whole minutes, giving "90s".
    const double n = std::round(*seconds);  // halves away from zero
    // Whole-number arithmetic in doubles: exact for any count a service sends, and
    // without the overflow an integer cast would risk on absurd values.
    if (std::fmod(n, day) == 0) return openai::wholeNumber(n / day) + "d";
    if (std::fmod(n, 3600) == 0) return openai::wholeNumber(n / 3600) + "h";
    if (std::fmod(n, 60) == 0) return openai::wholeNumber(n / 60) + "m";
    return openai::wholeNumber(n) + "s";
}

std::optional<std::string> OpenAICodexUsage::reachedTypeText(const nlohmann::json& value) {
    // Accepts a bare string or an object whose "type" is a string; any other shape, such as a
    // number, gives none.
    if (value.is_string()) return value.get<std::string>();
    if (value.is_object()) {
        if (const auto type = value.find("type"); type != value.end() && type->is_string())
            return type->get<std::string>();
    }
    return std::nullopt;
}

std::string OpenAICodexUsage::reachedNote(std::string_view reachedType) {
    // Snake case, kebab case and stray spaces become one readable phrase.
    std::string words;
    // Underscores and hyphens become spaces, leading and repeated spaces are dropped, and ASCII A
    // to Z are lowercased.
    for (const char c : ServiceText::label(reachedType)) {
        const char letter = (c == '_' || c == '-') ? ' ' : c;
        if (letter == ' ' && (words.empty() || words.back() == ' ')) continue;
        words += (letter >= 'A' && letter <= 'Z') ? char(letter - 'A' + 'a') : letter;
    }
    while (!words.empty() && words.back() == ' ') words.pop_back();
    if (words.empty()) return "Limit reached";
    // Example: the words "weekly limit" already name the event and become "Weekly limit", while
    // "primary window" becomes "Limit reached — primary window". Empty words fall back to "Limit
    // reached".
    if (words.find("limit") != std::string::npos || words.find("reached") != std::string::npos) {
        if (words[0] >= 'a' && words[0] <= 'z') words[0] = char(words[0] - 'a' + 'A');
        return words;
    }
    return "Limit reached — " + words;
}

std::optional<QuotaWindow> OpenAICodexUsage::spendWindow(const CodexRateLimits::SpendCap& cap) {
    QuotaWindow q;
    q.label = "Spend cap";
    q.kind = WindowKind::cycle;
    // The credits unit is used when either amount is known. A given percent wins over used/limit
    // for the fraction, so used 30 of limit 120 with no percent gives 0.25.
    if (cap.used || cap.limit) {
        q.unit = QuotaUnit::credits;
        q.used = cap.used;
        q.limit = cap.limit;
        if (cap.usedPercent) {
            q.usedFraction = std::clamp(*cap.usedPercent / 100, 0.0, 1.0);
        } else if (cap.used && cap.limit && *cap.limit > 0) {
            q.usedFraction = std::clamp(*cap.used / *cap.limit, 0.0, 1.0);
        }
    } else if (cap.usedPercent) {
        // With only a percent, the window shows a percent of 100.
        q.unit = QuotaUnit::percent;
        q.used = cap.usedPercent;
        q.limit = 100;
        q.usedFraction = std::clamp(*cap.usedPercent / 100, 0.0, 1.0);
    } else if (cap.reached != true) {
        return std::nullopt;
    }
    if (cap.reached == true) {
        q.severity = QuotaSeverity::critical;
        q.detail = "Spend cap reached";
        // A reached cap with no figures shows a full bar.
        if (!q.usedFraction) q.usedFraction = 1;
    }
    return q;
}

std::vector<QuotaWindow> OpenAICodexUsage::windows(const std::optional<Limit>& limit, std::string_view name, Date now) {
    std::vector<QuotaWindow> result;
    if (!limit) return result;
    // Only explicit flags block the limit: limit_reached true or allowed false. Absent flags count
    // as not blocked.
    const bool blocked = limit->limitReached == true || limit->allowed == false;
    // Red needs a reason in words: the one the service gave, else what its flags say.
    std::optional<std::string> why;
    if (limit->reachedType) {
        why = reachedNote(*limit->reachedType);
    } else if (limit->limitReached == true) {
        why = "Limit reached";
    } else if (limit->allowed == false) {
        why = "Not allowed on this plan";
    }
    // Primary is taken first, then secondary. A window with no used percent is skipped, so a limit
    // yields zero, one or two windows.
    for (const std::optional<Window>& window : {limit->primaryWindow, limit->secondaryWindow}) {
        if (!window || !window->usedPercent) continue;
        const double used = *window->usedPercent;
        const double length = window->limitWindowSeconds.value_or(0);

        QuotaWindow q;
        q.label = label(name, length);
        // Windows of up to a day, such as 18000 s, are sub-cycles; a week, or an unknown length
        // read as 0, counts as a cycle.
        q.kind = (length > 0 && length <= day) ? WindowKind::subcycle : WindowKind::cycle;
        // A used value of 150 fills the bar, while q.used keeps 150.
        q.usedFraction = std::clamp(used / 100, 0.0, 1.0);
        q.unit = QuotaUnit::percent;
        q.used = used;
        q.limit = 100;
        // An absolute reset wins; a relative one is counted from now, which the log reader sets to
        // the time its line was written.
        if (window->resetAt && window->resetAt->value) {
            q.resetsAt = window->resetAt->value;
        } else if (window->resetAfterSeconds) {
            q.resetsAt = now.addingTimeInterval(*window->resetAfterSeconds);
        }
        q.detail = std::nullopt;
        q.isUnlimited = false;
        q.overage = std::nullopt;
        if (blocked) {
            q.severity = QuotaSeverity::critical;
            q.detail = why;
        }
        q.isActive = false;
        result.push_back(std::move(q));
    }
    // A reason with no flag beside it (the CLI's log has no flags): the window that is
    // full is the one reached, or every window of the limit when none shows it.
    if (!blocked && why) {
        // Example: with a reason and no flags, primary at 100% and secondary at 40% marks only the
        // primary; with both under 100%, both are marked.
        const bool anyFull = std::any_of(result.begin(), result.end(),
                                         [](const QuotaWindow& w) { return w.usedFraction && *w.usedFraction >= 1; });
        for (QuotaWindow& q : result) {
            if (anyFull && !(q.usedFraction && *q.usedFraction >= 1)) continue;
            q.severity = QuotaSeverity::critical;
            q.detail = why;
        }
    }
    return result;
}

std::vector<QuotaWindow> OpenAICodexUsage::uniquingLabels(std::vector<QuotaWindow> windows) {
    // Example: three windows labelled "Codex (1d)" become "Codex (1d)", "Codex (1d) #2" and "Codex
    // (1d) #3"; counting uses the original labels.
    std::map<std::string, int> seen;
    for (QuotaWindow& window : windows) {
        const int count = ++seen[window.label];
        if (count >= 2) window.label += " #" + std::to_string(count);
    }
    return windows;
}

std::vector<QuotaWindow> OpenAICodexUsage::windows(Date now) const {
    // The plan's windows come first, so they keep unnumbered labels; a named limit without a name
    // is called "Codex".
    std::vector<QuotaWindow> all = windows(rateLimit, planUsage, now);
    if (additionalRateLimits) {
        for (const NamedLimit& named : *additionalRateLimits) {
            std::vector<QuotaWindow> more = windows(named.rateLimit, named.limitName.value_or("Codex"), now);
            all.insert(all.end(), more.begin(), more.end());
        }
    }
    if (spendCap) {
        if (auto spend = spendWindow(*spendCap)) all.push_back(std::move(*spend));
    }
    return uniquingLabels(std::move(all));
}

std::vector<std::string> OpenAICodexUsage::notes() const {
    // The sharing note is always first; the overage note follows only on an explicit true.
    std::vector<std::string> result{"Shared by Codex & Work"};
    if (credits && credits->overageLimitReached == true) result.push_back("Overage limit reached");
    return result;
}

std::vector<UsageSection> OpenAICodexUsage::sections() const {
    std::vector<UsageSection> result;

    std::vector<UsageStat> creditRows;
    if (credits) {
        // Unlimited wins over any balance. The balance string is shown as sent, with " credits"
        // appended.
        if (credits->unlimited == true) {
            creditRows.push_back(row("Credit balance", "Unlimited"));
        } else if (credits->balance) {
            creditRows.push_back(row("Credit balance", *credits->balance + " credits"));
        }
    }
    if (rateLimitResetCredits && rateLimitResetCredits->availableCount) {
        creditRows.push_back(
            row("Usage limit resets", std::to_string(*rateLimitResetCredits->availableCount) + " available"));
    }
    if (rateLimitResetCredits && rateLimitResetCredits->applicableAvailableCount) {
        creditRows.push_back(
            row("Usable resets now", std::to_string(*rateLimitResetCredits->applicableAvailableCount)));
    }
    // Each table is added only when it has rows, so an answer with none of these fields gives no
    // sections.
    if (!creditRows.empty()) result.push_back(UsageSection{"Credits & resets", std::nullopt, std::move(creditRows)});

    std::vector<UsageStat> modelRows;
    if (modelUsage) {
        // std::map keeps the model keys in plain byte order.
        for (const auto& [model, usage] : *modelUsage) {
            // A model with no availability flag is left out. For the others, the detail holds the
            // availability time if there is one, or else the credits hint, whatever the flag's
            // value.
            if (!usage.available) continue;
            std::optional<std::string> detail;
            if (usage.availableAt && usage.availableAt->value) {
                detail = "Available " + DateTexts::abbreviatedDateShortTime(*usage.availableAt->value);
            } else if (usage.creditsWouldEnable == true) {
                detail = "Available with credits";
            }
            modelRows.push_back(row(model, *usage.available ? "Available" : "Unavailable", std::move(detail)));
        }
    }
    if (!modelRows.empty()) result.push_back(UsageSection{"Model availability", std::nullopt, std::move(modelRows)});

    return result;
}

}  // namespace tallyglass
