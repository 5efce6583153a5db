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

TEST(ProviderTraits, SessionCookiesIncludingChunks) {
    struct Case {
        ProviderID provider;
        const char* name;
        bool session;
    };
    const Case cases[] = {
        {ProviderID::claude, "sessionKey", true},
        {ProviderID::claude, "sessionKeyLC", false},
        {ProviderID::claude, "sessionKey.0", true},
        {ProviderID::openai, "__Secure-next-auth.session-token", true},
        {ProviderID::openai, "__Secure-next-auth.session-token.0", true},
        {ProviderID::openai, "__Secure-next-auth.session-token.12", true},
        {ProviderID::openai, "__Secure-next-auth.session-token.", false},
        {ProviderID::openai, "__Secure-next-auth.session-token.x", false},
        {ProviderID::cursor, "WorkosCursorSessionToken", true},
        {ProviderID::cursor, "sessionKey", false},
        {ProviderID::copilot, "sessionKey", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(traits(c.provider).isSessionCookieName(c.name), c.session) << c.name;
    }
}

}  // namespace
}  // namespace tallyglass
