// The traits table answers every per-service question; these check that its rows agree
// with one another, since a wrong row fails far from where it is written.

#include "model/ProviderTraits.h"
#include "model/URL.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tallyglass {
namespace {

TEST(ProviderTraits, RowsAreConsistentPerSignInKind) {
    std::set<std::string_view> rawValues;
    std::set<std::string_view> tags;
    for (const ProviderTraits& row : allProviderTraits()) {
        SCOPED_TRACE(std::string(row.rawValue));
        EXPECT_EQ(&traits(row.id), &row);
        EXPECT_TRUE(rawValues.insert(row.rawValue).second);
        EXPECT_TRUE(tags.insert(row.trayTag).second);
        EXPECT_EQ(providerIDFromRawValue(row.rawValue), row.id);
        EXPECT_TRUE(URL::parse(row.apiOrigin));
        EXPECT_TRUE(URL::parse(row.dashboardURL()));
        EXPECT_GT(row.baseRefreshSeconds, 0);
        const bool web = row.signIn == SignInKind::webSession;
        // A web-session service needs somewhere to sign in and cookies that prove it.
        EXPECT_EQ(!row.sessionDomains.empty(), web);
        EXPECT_EQ(!row.sessionCookieNames.empty(), web);
        EXPECT_EQ(!row.signInURL().empty(), web);
        if (web) {
            const auto site = URL::parse(row.signInURL());
            ASSERT_TRUE(site);
            // The sign-in page is on the service's own session domains.
            bool onSessionDomain = false;
            for (const std::string_view domain : row.sessionDomains) {
                onSessionDomain = onSessionDomain || site->host == domain;
            }
            EXPECT_TRUE(onSessionDomain) << row.signInURL();
        }
    }
    EXPECT_EQ(providerRawValueList(", "), "claude, copilot, cursor, openai");
    EXPECT_EQ(providerRawValueList(", ", SignInKind::webSession), "claude, cursor, openai");
}

TEST(ProviderTraits, SessionCookieNamesIncludeChunks) {
    const ProviderTraits& openai = traits(ProviderID::openai);
    EXPECT_TRUE(openai.isSessionCookieName("__Secure-next-auth.session-token"));
    EXPECT_TRUE(openai.isSessionCookieName("__Secure-next-auth.session-token.0"));
    EXPECT_FALSE(openai.isSessionCookieName("__Secure-next-auth.session-token."));
    EXPECT_FALSE(openai.isSessionCookieName("__Secure-next-auth.callback-url"));
    EXPECT_TRUE(traits(ProviderID::claude).isSessionCookieName("sessionKey"));
    EXPECT_FALSE(traits(ProviderID::claude).isSessionCookieName("sessionKey.0"));
    EXPECT_FALSE(traits(ProviderID::copilot).isSessionCookieName("sessionKey"));
}

}  // namespace
}  // namespace tallyglass
