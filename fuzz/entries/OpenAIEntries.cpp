/*
 * Fuzz entries for the OpenAI decoders. Each entry decodes the fuzzer's bytes with the provider's
 * decoding style and returns as soon as decoding fails. When decoding succeeds, it calls the
 * value's accessors, copies their results into an otherwise empty OpenAI snapshot, and passes that
 * snapshot to exerciseSnapshot. That function throws FuzzFinding when the snapshot's JSON does not
 * read back, or reads back changed. The entries table pairs each name with its function, and
 * openAIEntries returns it as a span.
 */
#include "EntryGroups.h"
#include "SnapshotChecks.h"

#include "net/HTTPSession.h"
#include "providers/openai/OpenAIAccountCheck.h"
#include "providers/openai/OpenAICodexUsage.h"
#include "providers/openai/OpenAIDailyUsage.h"
#include "providers/openai/OpenAIMe.h"
#include "providers/openai/OpenAIProvider.h"
#include "providers/openai/OpenAISession.h"

#include <array>
#include <memory>

namespace tallyglass::fuzz {
namespace {

// The provider is a function-local static, so it is built on the first call and shared by every
// entry after that.
const DecodingStyle& style() {
    // Only its decoding style is used: the session never sends a request.
    static const OpenAIProvider provider{std::make_shared<HTTPSession>()};
    return provider.http.style;
}

// A fixed time, so that windows(fetchedAt) and the snapshot's fetch time depend only on the input
// bytes.
constexpr Date fetchedAt{700'000'000};

ProviderSnapshot emptySnapshot() {
    ProviderSnapshot snapshot;
    snapshot.provider = ProviderID::openai;
    snapshot.fetchedAt = fetchedAt;
    return snapshot;
}

// A session is only decoded; nothing built from it is checked.
void session(std::string_view bytes) { (void)decodeBody<std::optional<OpenAISession>>(style(), bytes); }

void me(std::string_view bytes) {
    const auto me = decodeBody<OpenAIMe>(style(), bytes);
    if (!me) return;
    (void)me->isAnonymous();
    ProviderSnapshot snapshot = emptySnapshot();
    // Uses the email when it tests true, and falls back to the name otherwise.
    snapshot.accountLabel = me->email ? me->email : me->name;
    exerciseSnapshot(snapshot);
}

void codexUsage(std::string_view bytes) {
    const auto usage = decodeBody<OpenAICodexUsage>(style(), bytes);
    if (!usage) return;
    ProviderSnapshot snapshot = emptySnapshot();
    snapshot.windows = usage->windows(fetchedAt);
    snapshot.notes = usage->notes();
    snapshot.usageDetails = usage->sections();
    exerciseSnapshot(snapshot);
}

void accountsCheck(std::string_view bytes) {
    const auto check = decodeBody<std::optional<OpenAIAccountCheck>>(style(), bytes);
    // The outer optional is empty when decoding failed, and the inner one when the body decoded to
    // no account check; in either case nothing is checked.
    if (!check || !*check) return;
    (void)(*check)->orderedAccounts();
    (void)(*check)->primary();
    (void)(*check)->isGuest();
    ProviderSnapshot snapshot = emptySnapshot();
    snapshot.plan = (*check)->planLabel();
    snapshot.cycleEnd = (*check)->cycleEnd();
    snapshot.capabilities = (*check)->capabilityChips();
    snapshot.notes = (*check)->notes();
    exerciseSnapshot(snapshot);
}

void dailyUsage(std::string_view bytes) {
    const auto daily = decodeBody<std::optional<OpenAIDailyUsage>>(style(), bytes);
    // Same two-level test as accountsCheck: a failed decode and an empty value both stop here.
    if (!daily || !*daily) return;
    ProviderSnapshot snapshot = emptySnapshot();
    snapshot.usageDetails = (*daily)->sections();
    exerciseSnapshot(snapshot);
}

// Each entry pairs a name with its function; the span keeps this order.
constexpr std::array entries{
    FuzzEntry{"openai-session", &session},        FuzzEntry{"openai-me", &me},
    FuzzEntry{"openai-codex-usage", &codexUsage}, FuzzEntry{"openai-accounts-check", &accountsCheck},
    FuzzEntry{"openai-daily-usage", &dailyUsage},
};

}  // namespace

std::span<const FuzzEntry> openAIEntries() { return entries; }

}  // namespace tallyglass::fuzz
