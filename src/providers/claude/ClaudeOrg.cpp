/*
 * Derives display text from an organization record. tierLabel turns a rate-limit tier string into
 * words. planLabel prefers that tier and otherwise checks for the claude_max capability.
 * capabilityChips maps known capabilities to labelled chips through a fixed table.
 */
#include "providers/claude/ClaudeOrg.h"

#include "providers/claude/ClaudeTextCase.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace tallyglass {
namespace {

// Every non-overlapping occurrence, left to right, in one pass.
std::string removingAll(std::string text, std::string_view word) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(word, from)) != std::string::npos; from = at + word.size()) {
        out.append(text, from, at - from);
    }
    out.append(text, from);
    return out;
}

// A base-10 integer with an optional sign that fits 64 bits ("5", "+20", "-3").
bool isInteger(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    // strtoll needs a NUL-terminated copy, and errno is cleared first because strtoll sets it only
    // on failure. ERANGE means the digits overflow 64 bits, so that text is not counted as an
    // integer.
    const std::string owned(text);
    errno = 0;
    (void)std::strtoll(owned.c_str(), nullptr, 10);
    return errno != ERANGE;
}

// "5x" is a multiplier and reads "5×"; any other piece is a word.
std::string planPiece(std::string_view piece) {
    // The part before the x must be an integer: "20x" reads "20×" and "-3x" reads "-3×", but a
    // lone "x" or "+x" stays a word.
    if (piece.size() > 1 && piece.back() == 'x' && isInteger(piece.substr(0, piece.size() - 1))) {
        return std::string(piece.substr(0, piece.size() - 1)) + "×";
    }
    return ClaudeTextCase::capitalizedFirst(piece);
}

}  // namespace

std::optional<std::string> ClaudeOrg::tierLabel(const std::string& tier) {
    // Both prefixes are removed wherever they occur, and the rest is then split on underscores.
    // "default_claude_max_20x" becomes "max_20x", whose pieces are "max", passed to
    // capitalizedFirst, and "20x", read as "20×".
    const std::string rest = removingAll(removingAll(tier, "default_"), "claude_");
    std::string label;
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = rest.find('_', start);
        if (end == std::string::npos) end = rest.size();
        // Empty pieces from leading, trailing or doubled underscores are skipped, so no double
        // space appears. A tier that strips to nothing gives no label.
        if (end > start) {
            if (!label.empty()) label += ' ';
            label += planPiece(std::string_view(rest).substr(start, end - start));
        }
        start = end + 1;
    }
    if (label.empty()) return std::nullopt;
    return label;
}

namespace {

struct Chip {
    std::string_view capability;
    std::string_view label;
    std::string_view symbol;
};

// A capability missing from this table gets no chip.
constexpr Chip chips[] = {
    {"chat", "Chat", "bubble.left"},
    {"claude_max", "Max", "crown"},
    {"claude_pro", "Pro", "star"},
    {"api", "API", "network"},
};

}  // namespace

std::optional<std::string> ClaudeOrg::planLabel() const {
    // A tier that is present decides on its own, even when it reduces to nothing.
    if (rateLimitTier && !rateLimitTier->empty()) return tierLabel(*rateLimitTier);
    if (capabilities) {
        // An empty tier string also ends up here, and only claude_max names a plan.
        if (std::find(capabilities->begin(), capabilities->end(), "claude_max") != capabilities->end()) {
            return "Max";
        }
    }
    return std::nullopt;
}

std::vector<ProviderCapability> ClaudeOrg::capabilityChips() const {
    std::vector<ProviderCapability> result;
    if (!capabilities) return result;
    // Chips follow the order of the organization's capabilities, so a capability listed twice
    // gives two chips.
    for (const std::string& capability : *capabilities) {
        for (const Chip& chip : chips) {
            if (chip.capability == capability) {
                result.push_back({std::string(chip.label), std::string(chip.symbol), true});
            }
        }
    }
    return result;
}

ClaudeOrg ClaudeOrg::decode(const Decoder& d) {
    ClaudeOrg org;
    org.uuid = d.optional<std::string>("uuid");
    org.name = d.optional<std::string>("name");
    org.capabilities = d.optional<std::vector<std::string>>("capabilities");
    org.rateLimitTier = d.optional<std::string>("rate_limit_tier");
    org.billingType = d.optional<std::string>("billing_type");
    return org;
}

}  // namespace tallyglass
