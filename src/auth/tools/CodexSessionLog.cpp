#include "auth/tools/CodexSessionLog.h"

#include "auth/LocalFile.h"
#include "auth/tools/CodexSpendCap.h"
#include "auth/tools/ToolReading.h"
#include "model/Decoder.h"
#include "model/DecodingError.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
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

// "YYYY-MM-DD" of the day after `now` (UTC): the latest date a folder can have in any
// time zone today. The CLI names its folders by the local date.
std::string latestDate(Date now) {
    const double seconds = now.timeIntervalSince1970() + 86400;
    if (!std::isfinite(seconds) || std::abs(seconds) > 1e15) return "9999-99-99";
    const auto time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if (!::gmtime_r(&time, &parts)) return "9999-99-99";
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
    return text;
}

// Lists folders within a budget of folders and of entries looked at, whatever they hold:
// every entry counts, wanted or not, so a tree of countless empty or foreign folders costs
// no more than a real one.
class BoundedListing {
public:
    BoundedListing(CodexSessionLog::Walk& walk, std::string latest) : walk_(walk), latest_(std::move(latest)) {}

    bool exhausted() const {
        return folders_ >= CodexSessionLog::folderLimit || entries_ >= CodexSessionLog::entryLimit;
    }

    // The entries of `folder` that `wanted` accepts, newest (greatest name) first, those
    // dated after today last. `dated` gives an entry's date text ("YYYY", "YYYY-MM",
    // "YYYY-MM-DD") to compare with today's; none for files. The folder's stamp is taken
    // before it is listed.
    std::vector<fs::path> entries(const fs::path& folder, bool (*wanted)(const std::string&),
                                  const std::function<std::optional<std::string>(const std::string&)>& dated) {
        std::vector<std::pair<bool, fs::path>> found;  // (in the future, path)
        if (exhausted()) return {};
        ++folders_;
        walk_.folders.emplace_back(folder, ToolReading::folderStamp(folder));
        std::error_code error;
        fs::directory_iterator listing(folder, error);
        for (; !error && listing != fs::directory_iterator() && entries_ < CodexSessionLog::entryLimit;
             listing.increment(error), ++entries_) {
            const std::string name = listing->path().filename().string();
            if (!wanted(name)) continue;
            const std::optional<std::string> date = dated(name);
            found.emplace_back(date && *date > latest_.substr(0, date->size()), listing->path());
        }
        // Dates and the CLI's file names ("rollout-2026-03-15T14-05-09-<id>") sort by time.
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            if (a.first != b.first) return !a.first;
            return a.second > b.second;
        });
        std::vector<fs::path> result;
        result.reserve(found.size());
        for (auto& entry : found) result.push_back(std::move(entry.second));
        return result;
    }

private:
    CodexSessionLog::Walk& walk_;
    std::string latest_;
    std::size_t folders_ = 0;
    std::size_t entries_ = 0;
};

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
std::optional<CodexRateLimits::Family> familyOfLine(std::string_view line) {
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

    CodexRateLimits::Family result{.limitID = ToolReading::text(*limits, "limit_id"),
                                   .limitName = ToolReading::text(*limits, "limit_name"),
                                   .primary = window(*limits, "primary"),
                                   .secondary = window(*limits, "secondary"),
                                   .credits = credits(*limits),
                                   .planType = ToolReading::text(*limits, "plan_type"),
                                   .rateLimitReachedType = ToolReading::text(*limits, "rate_limit_reached_type"),
                                   .timestamp = ToolReading::text(entry, "timestamp").value_or("")};
    if (const auto cap = limits->find("individual_limit"); cap != limits->end()) {
        result.individualLimit = CodexSpendCap::read(*cap, std::nullopt);
    }
    if (!result.primary && !result.secondary && !result.individualLimit) return std::nullopt;
    return result;
}

std::string familyKey(const CodexRateLimits::Family& family) {
    return family.isPlan() ? std::string("codex") : *family.limitID;
}

// Adds the families of `more` (all older than those held) that `into` has none of yet.
void addOlder(std::vector<CodexRateLimits::Family>& into, std::vector<CodexRateLimits::Family> more) {
    for (CodexRateLimits::Family& family : more) {
        const bool known = std::any_of(into.begin(), into.end(), [&](const CodexRateLimits::Family& held) {
            return familyKey(held) == familyKey(family);
        });
        if (!known) into.push_back(std::move(family));
    }
}

// The plan's family first, then the others by id: the windows keep their places on the
// card whichever family spoke last.
CodexRateLimits ordered(std::vector<CodexRateLimits::Family> families) {
    std::sort(families.begin(), families.end(), [](const auto& a, const auto& b) {
        if (a.isPlan() != b.isPlan()) return a.isPlan();
        return familyKey(a) < familyKey(b);
    });
    return CodexRateLimits{.families = std::move(families)};
}

}  // namespace

std::optional<CodexSessionLog::Walk> CodexSessionLog::walk(const fs::path& sessionsFolder, Date now) {
    std::error_code error;
    if (!fs::is_directory(sessionsFolder, error)) return std::nullopt;

    Walk result;
    BoundedListing listing(result, latestDate(now));
    const auto none = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    // Newest year, month, day first; stop as soon as enough files are found.
    for (const fs::path& year : listing.entries(
             sessionsFolder, isYear, [](const std::string& name) { return std::optional<std::string>(name); })) {
        const std::string y = year.filename().string();
        for (const fs::path& month : listing.entries(year, isMonthOrDay, [&](const std::string& name) {
                 return std::optional<std::string>(y + "-" + name);
             })) {
            const std::string ym = y + "-" + month.filename().string();
            for (const fs::path& day : listing.entries(month, isMonthOrDay, [&](const std::string& name) {
                     return std::optional<std::string>(ym + "-" + name);
                 })) {
                for (fs::path& file : listing.entries(day, isLogName, none)) {
                    result.files.push_back(std::move(file));
                    if (result.files.size() == newestFiles) return result;
                }
                if (listing.exhausted()) return result;
            }
            if (listing.exhausted()) return result;
        }
        if (listing.exhausted()) return result;
    }
    return result;
}

CodexSessionLog::Reading CodexSessionLog::read(const Walk& walk, const fs::path& sessionsFolder, const fs::path& home) {
    std::vector<CodexRateLimits::Family> families;
    std::optional<fs::path> newest;
    for (const fs::path& file : walk.files) {
        const LocalFile::Reading tail = LocalFile::readTail(file, tailBytes, LocalFile::Links::follow);
        if (!tail.ok()) continue;
        std::optional<CodexRateLimits> found = newestInText(tail.bytes);
        if (!found) continue;
        if (!newest) newest = file;
        addOlder(families, std::move(found->families));
        // An older session may still hold the plan's own limits when the newest one has
        // heard only of a model's; once the plan's are known, older files say nothing new.
        if (std::any_of(families.begin(), families.end(), [](const auto& f) { return f.isPlan(); })) break;
    }
    Reading reading;
    if (!newest) {
        reading.source = SignInSource{.provider = ProviderID::openai,
                                      .kind = SignInSourceKind::codexLog,
                                      .place = ToolReading::shownPath(sessionsFolder, home),
                                      .unusableReason = "The Codex CLI's recent sessions hold no rate limits yet."};
        return reading;
    }
    CodexRateLimits limits = ordered(std::move(families));
    std::optional<std::string> plan;
    for (const CodexRateLimits::Family& family : limits.families) {
        if (!plan) plan = family.planType;
    }
    reading.source = SignInSource{.provider = ProviderID::openai,
                                  .kind = SignInSourceKind::codexLog,
                                  .place = ToolReading::shownPath(*newest, home),
                                  .plan = std::move(plan)};
    reading.limits = std::move(limits);
    return reading;
}

std::optional<CodexRateLimits> CodexSessionLog::newestInText(std::string_view lines) {
    // From the end: the last line of each family that carries figures is its newest word.
    std::vector<CodexRateLimits::Family> families;
    std::size_t end = lines.size();
    while (end > 0) {
        const std::size_t newline = lines.rfind('\n', end - 1);
        const std::size_t start = newline == std::string_view::npos ? 0 : newline + 1;
        if (auto family = familyOfLine(lines.substr(start, end - start))) addOlder(families, {std::move(*family)});
        if (newline == std::string_view::npos) break;
        end = newline;
    }
    if (families.empty()) return std::nullopt;
    return ordered(std::move(families));
}

}  // namespace tallyglass
