/*
 * Fuzz entries for five Claude response bodies. Each decodes its bytes with the provider's
 * decoding style, calls the record's derived accessors, then builds a snapshot holding only that
 * record and passes it to exerciseSnapshot. A body the decoder rejects ends the run with no
 * finding. claudeEntries() hands the table to the registry.
 */
#include "EntryGroups.h"
#include "SnapshotChecks.h"

#include "net/HTTPSession.h"
#include "providers/claude/ClaudeProvider.h"
#include "providers/claude/ClaudeUsageDetails.h"

#include <array>
#include <memory>

namespace tallyglass::fuzz {
namespace {

// Every record goes through the adapter's whole assembly, the others left absent, so
// the mapping code sees the fuzzed values exactly as a refresh would hand them over.
const DecodingStyle& style() {
    // Only its decoding style is used: the session never sends a request.
    static const ClaudeProvider provider{std::make_shared<HTTPSession>()};
    // The provider is a function-local static, built on the first call, so every run in the
    // process reuses one style.
    return provider.http.style;
}

// A fixed fetch time keeps each snapshot, and so each finding, identical from run to run.
constexpr Date fetchedAt{700'000'000};

void usage(std::string_view bytes) {
    const auto usage = decodeBody<ClaudeUsageResponse>(style(), bytes);
    // Only the usage body decodes to a plain record. The other four decode to an optional, so a
    // body that yields no record is still assembled, as an absent one.
    if (!usage) return;
    (void)usage->limitWindows();
    (void)usage->legacyWindows();
    (void)usage->spendWindow();
    (void)usage->notes();
    exerciseSnapshot(
        ClaudeProvider::makeSnapshot("org", *usage, std::nullopt, std::nullopt, std::nullopt, std::nullopt, fetchedAt));
}

void organizations(std::string_view bytes) {
    // The outer optional is the decode result and the inner one the list. An absent list still
    // reaches chosenOrganization and the snapshot.
    const auto orgs = decodeBody<std::optional<std::vector<ClaudeOrg>>>(style(), bytes);
    if (!orgs) return;
    if (*orgs) {
        for (const ClaudeOrg& org : **orgs) {
            (void)org.planLabel();
            (void)org.capabilityChips();
        }
    }
    (void)ClaudeProvider::chosenOrganization(*orgs, "org");
    exerciseSnapshot(
        ClaudeProvider::makeSnapshot("org", {}, *orgs, std::nullopt, std::nullopt, std::nullopt, fetchedAt));
}

void credits(std::string_view bytes) {
    const auto credits = decodeBody<std::optional<ClaudeCreditBalance>>(style(), bytes);
    if (!credits) return;
    exerciseSnapshot(
        ClaudeProvider::makeSnapshot("org", {}, std::nullopt, *credits, std::nullopt, std::nullopt, fetchedAt));
}

void spendLimit(std::string_view bytes) {
    const auto spend = decodeBody<std::optional<ClaudeSpendLimit>>(style(), bytes);
    if (!spend) return;
    exerciseSnapshot(
        ClaudeProvider::makeSnapshot("org", {}, std::nullopt, std::nullopt, *spend, std::nullopt, fetchedAt));
}

void resets(std::string_view bytes) {
    const auto resets = decodeBody<std::optional<ClaudeResetResponse>>(style(), bytes);
    if (!resets) return;
    exerciseSnapshot(
        ClaudeProvider::makeSnapshot("org", {}, std::nullopt, std::nullopt, std::nullopt, *resets, fetchedAt));
}

constexpr std::array entries{
    FuzzEntry{"claude-usage", &usage},     FuzzEntry{"claude-organizations", &organizations},
    FuzzEntry{"claude-credits", &credits}, FuzzEntry{"claude-spend-limit", &spendLimit},
    FuzzEntry{"claude-resets", &resets},
};

}  // namespace

std::span<const FuzzEntry> claudeEntries() { return entries; }

}  // namespace tallyglass::fuzz
