#include "app/signin/SignInChain.h"

#include "model/CancellationError.h"
#include "model/ProviderError.h"
#include "model/ProviderTraits.h"
#include "model/SignInSourceText.h"

#include <algorithm>

namespace tallyglass {
namespace {

bool isStored(const SignInSource& source) {
    return source.kind == SignInSourceKind::storedSession || source.kind == SignInSourceKind::storedToken;
}

std::exception_ptr unusable(const SignInSource& source) {
    return std::make_exception_ptr(ProviderError::authRequired(
        source.unusableReason.value_or(SignInSourceText::signInSentenceStart(source) + " cannot be used.")));
}

}  // namespace

std::optional<SignInSource> SignInChain::automaticChoice(const std::vector<SignInSource>& sources) {
    const auto found = std::find_if(sources.begin(), sources.end(), [](const SignInSource& s) { return s.usable(); });
    if (found == sources.end()) return std::nullopt;
    return *found;
}

SignInChain::Outcome SignInChain::run(const UsageProviderBox& adapter, const std::vector<SignInCredential>& found,
                                      std::optional<SignInSourceKind> pinned, std::stop_token stop) {
    Outcome outcome;
    for (const SignInCredential& credential : found) outcome.sources.push_back(credential.source);

    std::vector<const SignInCredential*> candidates;
    for (const SignInCredential& credential : found) {
        if (!pinned || credential.source.kind == *pinned) candidates.push_back(&credential);
    }
    if (candidates.empty()) {
        if (!pinned) {
            outcome.notSetUp = true;
            return outcome;
        }
        SignInSource missing{.provider = adapter.id(), .kind = *pinned};
        outcome.source = missing;
        outcome.error = std::make_exception_ptr(ProviderError::authRequired(
            SignInSourceText::signInSentenceStart(missing) + " was not found — choose Automatic or sign in again."));
        return outcome;
    }

    // A stored sign-in the service turned away, for the note on the figures another one brings.
    std::optional<SignInSource> refusedStored;
    for (const SignInCredential* credential : candidates) {
        if (stop.stop_requested()) throw CancellationError();
        outcome.source = credential->source;
        if (!credential->source.usable()) {
            // The first reason stays: it is about the source the user would expect to work.
            if (!outcome.error) {
                outcome.error = credential->unusableError ? credential->unusableError : unusable(credential->source);
            }
            continue;
        }
        try {
            outcome.snapshot = adapter.fetchSnapshot(*credential, stop);
            outcome.error = nullptr;
            if (refusedStored && !isStored(credential->source)) {
                outcome.snapshot->notes.insert(outcome.snapshot->notes.begin(),
                                               SignInSourceText::takeoverNote(*refusedStored, credential->source));
            }
            return outcome;
        } catch (const ProviderError& error) {
            if (!error.isAuthRequired()) {
                outcome.error = std::current_exception();
                return outcome;
            }
            if (isStored(credential->source)) {
                refusedStored = credential->source;
                outcome.error = std::current_exception();
            } else if (pinned || !outcome.error) {
                outcome.error = std::make_exception_ptr(ProviderError::authRequired(
                    SignInSourceText::signInSentenceStart(credential->source) + " was refused by " +
                    std::string(displayName(credential->source.provider)) + "."));
            }
        }
    }
    return outcome;
}

}  // namespace tallyglass
