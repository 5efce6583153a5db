#include "model/ProviderError.h"

#include <gtest/gtest.h>

#include <string>

namespace tallyglass {
namespace {

TEST(ProviderError, DescriptionIsTheTextShownInTheCard) {
    struct Case {
        ProviderError error;
        std::string description;
    };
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
        EXPECT_STREQ(c.error.what(), c.description.c_str());
    }
    // Only a refused credential drops the figures and offers Connect.
    EXPECT_TRUE(ProviderError::authRequired("").isAuthRequired());
    EXPECT_FALSE(ProviderError::notEntitled("").isAuthRequired());
    EXPECT_EQ(ProviderError::rateLimited(30.0).retryAfter(), 30.0);
}

}  // namespace
}  // namespace tallyglass
