#include "auth/tools/CodexSessionLog.h"

#include "auth/LocalFile.h"
#include "auth/tools/ToolReading.h"
#include "model/Decoder.h"
#include "model/DecodingError.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <system_error>

namespace tallyglass {
namespace {

namespace fs = std::filesystem;

bool allDigits(const std::string& name, std::size_t length) {
    return name.size() == length && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isLogName(const std::string& name) {
    constexpr std::string_view prefix = "rollout-";
    constexpr std::string_view suffix = ".jsonl";
    return name.size() > prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The entries of one folder that `wanted` accepts, newest (greatest name) first. Date
// folders and the CLI's file names ("rollout-2026-03-15T14-05-09-<id>") sort by time.
std::vector<fs::path> entriesNewestFirst(const fs::path& folder, bool (*wanted)(const std::string&)) {
    std::vector<fs::path> found;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    // A folder of thousands of entries is not this CLI's: stop counting early.
    for (std::size_t seen = 0; !error && entries != fs::directory_iterator() && seen < 10'000;
         entries.increment(error), ++seen) {
        if (wanted(entries->path().filename().string())) found.push_back(entries->path());
    }
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) { return a > b; });
    return found;
}

bool isYear(const std::string& name) { return allDigits(name, 4); }
bool isMonthOrDay(const std::string& name) { return allDigits(name, 2); }

std::optional<double> number(const nlohmann::json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number()) return std::nullopt;
    const double value = found->get<double>();
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::optional<bool> flag(const nlohmann::json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_boolean()) return std::nullopt;
    return found->get<bool>();
}

std::optional<CodexRateLimits::Window> window(const nlohmann::json& limits, std::string_view key) {
    const auto found = limits.find(key);
    if (found == limits.end() || !found->is_object()) return std::nullopt;
    return CodexRateLimits::Window{.usedPercent = number(*found, "used_percent"),
                                   .windowMinutes = number(*found, "window_minutes"),
                                   .resetsAt = number(*found, "resets_at"),
                                   .resetsInSeconds = number(*found, "resets_in_seconds")};
}

std::optional<CodexRateLimits::Credits> credits(const nlohmann::json& limits) {
    const auto found = limits.find("credits");
    if (found == limits.end() || !found->is_object()) return std::nullopt;
    CodexRateLimits::Credits result{.hasCredits = flag(*found, "has_credits"),
                                    .unlimited = flag(*found, "unlimited"),
                                    .balance = ToolReading::text(*found, "balance")};
    // The balance is a decimal that may come as a number too.
    if (!result.balance) {
        if (const auto balance = found->find("balance"); balance != found->end() && balance->is_number()) {
            result.balance = balance->dump();
        }
    }
    return result;
}

// The rate limits of one log line, when it is a token count that carries them.
std::optional<CodexRateLimits> limitsOfLine(std::string_view line) {
    // Most lines are messages and tool output: skip them before parsing.
    if (line.find("token_count") == std::string_view::npos || line.find("rate_limits") == std::string_view::npos) {
        return std::nullopt;
    }
    nlohmann::json entry;
    try {
        entry = parseJSON(line);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
    if (!entry.is_object() || ToolReading::text(entry, "type") != "event_msg") return std::nullopt;
    const auto payload = entry.find("payload");
    if (payload == entry.end() || !payload->is_object() || ToolReading::text(*payload, "type") != "token_count") {
        return std::nullopt;
    }
    const auto limits = payload->find("rate_limits");
    if (limits == payload->end() || !limits->is_object()) return std::nullopt;

    CodexRateLimits result{.limitID = ToolReading::text(*limits, "limit_id"),
                           .limitName = ToolReading::text(*limits, "limit_name"),
                           .primary = window(*limits, "primary"),
                           .secondary = window(*limits, "secondary"),
                           .credits = credits(*limits),
                           .planType = ToolReading::text(*limits, "plan_type"),
                           .rateLimitReachedType = ToolReading::text(*limits, "rate_limit_reached_type"),
                           .timestamp = ToolReading::text(entry, "timestamp").value_or("")};
    if (!result.primary && !result.secondary) return std::nullopt;
    return result;
}

}  // namespace

std::optional<CodexSessionLog::Walk> CodexSessionLog::walk(const fs::path& sessionsFolder) {
    std::error_code error;
    if (!fs::is_directory(sessionsFolder, error)) return std::nullopt;

    Walk result;
    result.folders.push_back(sessionsFolder);
    std::size_t listed = 0;
    // Newest year, month, day first; stop as soon as enough files are found.
    for (const fs::path& year : entriesNewestFirst(sessionsFolder, isYear)) {
        result.folders.push_back(year);
        for (const fs::path& month : entriesNewestFirst(year, isMonthOrDay)) {
            result.folders.push_back(month);
            for (const fs::path& day : entriesNewestFirst(month, isMonthOrDay)) {
                result.folders.push_back(day);
                for (fs::path& file : entriesNewestFirst(day, isLogName)) {
                    result.files.push_back(std::move(file));
                    if (result.files.size() == newestFiles) return result;
                }
                if (++listed == folderLimit) return result;
            }
        }
    }
    return result;
}

CodexSessionLog::Reading CodexSessionLog::read(const Walk& walk, const fs::path& sessionsFolder, const fs::path& home) {
    for (const fs::path& file : walk.files) {
        const LocalFile::Reading tail = LocalFile::readTail(file, tailBytes, LocalFile::Links::follow);
        if (!tail.ok()) continue;
        if (auto limits = newestInText(tail.bytes)) {
            Reading reading;
            reading.source = SignInSource{.provider = ProviderID::openai,
                                          .kind = SignInSourceKind::codexLog,
                                          .place = ToolReading::shownPath(file, home),
                                          .plan = limits->planType};
            reading.limits = std::move(limits);
            return reading;
        }
    }
    Reading reading;
    reading.source = SignInSource{.provider = ProviderID::openai,
                                  .kind = SignInSourceKind::codexLog,
                                  .place = ToolReading::shownPath(sessionsFolder, home),
                                  .unusableReason = "The Codex CLI's recent sessions hold no rate limits yet."};
    return reading;
}

std::optional<CodexRateLimits> CodexSessionLog::newestInText(std::string_view lines) {
    // From the end: the last line that carries figures is the newest word.
    std::size_t end = lines.size();
    while (end > 0) {
        const std::size_t newline = lines.rfind('\n', end - 1);
        const std::size_t start = newline == std::string_view::npos ? 0 : newline + 1;
        if (auto limits = limitsOfLine(lines.substr(start, end - start))) return limits;
        if (newline == std::string_view::npos) break;
        end = newline;
    }
    return std::nullopt;
}

}  // namespace tallyglass
