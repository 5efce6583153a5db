/*
 * Fuzz entries for six Cursor response bodies. Each decodes its bytes with the provider's decoding
 * style and touches the record's derived accessors. It then sets that record alone in a Parts and
 * sends it through assemble into CursorProvider::snapshot and exerciseSnapshot. A body the decoder
 * rejects returns without assembling.
 */
#include "EntryGroups.h"
#include "SnapshotChecks.h"

#include "net/HTTPSession.h"
#include "providers/cursor/CursorProvider.h"

#include <array>
#include <memory>

namespace tallyglass::fuzz {
namespace {

const DecodingStyle& style() {
    // Only its decoding style is used: the session never sends a request.
    static const CursorProvider provider{std::make_shared<HTTPSession>()};
    return provider.http.style;
}

constexpr Date fetchedAt{700'000'000};

// The adapter's assembly with one fuzzed record and the rest absent. The time zone is
// pinned so that a run does not depend on the machine's.
struct Parts {
    // The one record the snapshot call takes without an optional, so every entry but me passes a
    // default-constructed CursorMe.
    CursorMe me{};
    std::optional<CursorUsageSummary> summary{};
    std::optional<CursorUsage> usage{};
    std::optional<CursorStripe> stripe{};
    std::optional<CursorInvoice> invoice{};
    std::optional<CursorHardLimit> hardLimit{};
};

// Builds a snapshot from whichever one record is set, with the same fetch time on every run.
void assemble(const Parts& parts) {
    exerciseSnapshot(CursorProvider::snapshot(parts.me, parts.summary, parts.usage, parts.stripe, parts.invoice,
                                              parts.hardLimit, fetchedAt, std::string("America/Los_Angeles")));
}

void me(std::string_view bytes) {
    Parts parts;
    if (auto me = decodeBody<CursorMe>(style(), bytes)) {
        // Only a decoded body is assembled, so a rejected one produces no snapshot at all.
        parts.me = std::move(*me);
        assemble(parts);
    }
}

void usageSummary(std::string_view bytes) {
    const auto summary = decodeBody<CursorUsageSummary>(style(), bytes);
    if (!summary) return;
    (void)summary->windows(std::nullopt);
    (void)summary->sections();
    Parts parts;
    parts.summary = summary;
    assemble(parts);
}

void usage(std::string_view bytes) {
    Parts parts;
    // An inner nullopt (a body that decodes to no usage) is still assembled, as an absent usage
    // record.
    if (auto usage = decodeBody<std::optional<CursorUsage>>(style(), bytes)) {
        parts.usage = *usage;
        assemble(parts);
    }
}

void stripe(std::string_view bytes) {
    const auto stripe = decodeBody<std::optional<CursorStripe>>(style(), bytes);
    if (!stripe) return;
    // notes() runs only when a record was decoded; an empty result still goes through the
    // assembly.
    if (*stripe) (void)(*stripe)->notes();
    Parts parts;
    parts.stripe = *stripe;
    assemble(parts);
}

void invoice(std::string_view bytes) {
    const auto invoice = decodeBody<std::optional<CursorInvoice>>(style(), bytes);
    if (!invoice) return;
    // The accessors are skipped for an absent invoice, but the assembly still runs with it absent.
    if (*invoice) {
        (void)(*invoice)->totalUSD();
        (void)(*invoice)->sections();
    }
    Parts parts;
    parts.invoice = *invoice;
    assemble(parts);
}

void hardLimit(std::string_view bytes) {
    Parts parts;
    if (auto limit = decodeBody<std::optional<CursorHardLimit>>(style(), bytes)) {
        parts.hardLimit = *limit;
        assemble(parts);
    }
}

// These names are the fuzzers' names. findFuzzEntry returns the first match across all groups, so
// a name repeated here or elsewhere would shadow the later entry.
constexpr std::array entries{
    FuzzEntry{"cursor-me", &me},           FuzzEntry{"cursor-usage-summary", &usageSummary},
    FuzzEntry{"cursor-usage", &usage},     FuzzEntry{"cursor-stripe", &stripe},
    FuzzEntry{"cursor-invoice", &invoice}, FuzzEntry{"cursor-hard-limit", &hardLimit},
};

}  // namespace

std::span<const FuzzEntry> cursorEntries() { return entries; }

}  // namespace tallyglass::fuzz
