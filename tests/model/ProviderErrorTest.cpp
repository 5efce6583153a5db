/*
 * Checks the text ProviderError gives for each kind of failure: errorDescription, which what()
 * also returns, and finalDescription for a run that will not try again. Factories that take a
 * message hand it back unchanged. httpError, rateLimited, serverError and invalidResponse build
 * their own wording, and httpError falls back to HTTP and the status when it has no message. The
 * second test pins DateTexts to en_US and UTC because a rate limit with a reset time names that
 * time, and it clears the pin at the end.
 */
#include "model/ProviderError.h"

#include "model/DateTexts.h"

#include <gtest/gtest.h>

#include <string>

namespace tallyglass {
namespace {

TEST(ProviderError, DescriptionIsTheTextShownInTheCard) {
    struct Case {
        ProviderError error;
        std::string description;
    };
    // An empty message stays empty; no fallback text is put in its place.
    const Case cases[] = {
        {ProviderError::authRequired("Session expired \u2014 click Connect to sign in again."),
         "Session expired \u2014 click Connect to sign in again."},
        {ProviderError::authRequired(""), ""},
        {ProviderError::notEntitled("Cursor has no usage data for this account."),
         "Cursor has no usage data for this account."},
        {ProviderError::parseFailed("Claude response format changed (usage)."),
         "Claude response format changed (usage)."},
        {ProviderError::network("Could not resolve host"), "Could not resolve host"},
        {ProviderError::httpError(418), "HTTP 418"},
        {ProviderError::httpError(403, "Copilot is disabled for your organization."),
         "Copilot is disabled for your organization."},
        {ProviderError::rateLimited(std::nullopt), "Rate limited \u2014 backing off."},
        {ProviderError::rateLimited(30.0), "Rate limited \u2014 backing off."},
        {ProviderError::serverError(503), "Server error (503) \u2014 retrying."},
        {ProviderError::invalidResponse(), "Invalid response from server."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(c.error.errorDescription(), c.description);
        // what() returns the same text, so code that catches a std::exception shows the card's
        // wording.
        EXPECT_STREQ(c.error.what(), c.description.c_str());
    }
    // Only a refused credential drops the figures and offers Connect.
    EXPECT_TRUE(ProviderError::authRequired("").isAuthRequired());
    EXPECT_FALSE(ProviderError::notEntitled("").isAuthRequired());
    // retryAfter keeps the seconds passed to rateLimited unchanged.
    EXPECT_EQ(ProviderError::rateLimited(30.0).retryAfter(), 30.0);
}

// What a run that does not try again (a one-shot refresh) says: no "retrying", no "backing
// off"; what names a time or a reason stays as it is.
TEST(ProviderError, TheFinalDescriptionPromisesNoRetry) {
    DateTexts::setOverrides({"en_US", "UTC"});
    const Date at = Date::fromTimeIntervalSince1970(1741961100);  // 14:05 UTC
    const struct {
        ProviderError error;
        std::string final;
    } cases[] = {
        {ProviderError::serverError(500), "Server error (500)."},
        {ProviderError::rateLimited(std::nullopt), "Rate limited \u2014 try again later."},
        {ProviderError::rateLimited(30.0), "Rate limited \u2014 try again later."},
        {ProviderError::rateLimited(901.0), "Rate limited \u2014 the service asks to wait about 16 minutes."},
        {ProviderError::rateLimited(900.0, at), "Rate limited \u2014 try again at 2:05\u202fPM."},
        {ProviderError::rateLimited(86'400.0 * 2, at), "Rate limited \u2014 try again at Mar 14, 2025, 2:05\u202fPM."},
        {ProviderError::network("Can't reach claude.ai \u2014 check your connection."),
         "Can't reach claude.ai \u2014 check your connection."},
        {ProviderError::redirectRefused(302, "Claude", "login.example.com"),
         "Claude redirected to login.example.com, which was refused (HTTP 302)."},
    };
    // 30 seconds gets the generic wording, while 901 seconds, just over 15 minutes, reads as about
    // 16 minutes. Given a reset time, the text names that time; with a wait of two days, the day
    // is added to it.
    for (const auto& c : cases) EXPECT_EQ(c.error.finalDescription(), c.final);
    // With a reset time, the card text already names it instead of saying it is backing off.
    EXPECT_EQ(ProviderError::rateLimited(900.0, at).errorDescription(),
              "Rate limited \u2014 try again at 2:05\u202fPM.");
    // status() returns the HTTP status given to redirectRefused.
    EXPECT_EQ(ProviderError::redirectRefused(302, "Claude", "x.example").status(), 302);
    // Every check above is an EXPECT, so this reset is always reached and the pin does not reach
    // later tests.
    DateTexts::setOverrides({});
}

}  // namespace
}  // namespace tallyglass
