#include "net/RawCapture.h"
#include "support/FileText.h"

#include "net/SecretRedaction.h"
#include "support/TestDataHome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace tallyglass {
namespace {

namespace fs = std::filesystem;

class RawCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::testDataHome();
        fs::remove_all(RawCapture::dir());
        RawCapture::setLogSink([this](std::string_view line) { logged.emplace_back(line); });
    }
    void TearDown() override { RawCapture::setLogSink(nullptr); }

    std::vector<std::string> logged;
};

TEST_F(RawCaptureTest, LivesUnderTheDataHome) {
    EXPECT_EQ(RawCapture::dir(), test::testDataHome() / "tallyglass" / "captures");
}

TEST_F(RawCaptureTest, FileNamesAreOneComponentNamedAfterProviderAndEndpoint) {
    const std::vector<std::tuple<ProviderID, std::string, std::string>> cases = {
        {ProviderID::openai, "HTTP401-me", "openai-HTTP401-me.json"},
        {ProviderID::claude, "EMPTY-organizations/usage", "claude-EMPTY-organizations_usage.json"},
        {ProviderID::cursor, "../../.bashrc", "cursor-.._.._.bashrc.json"},
        {ProviderID::copilot, std::string("a\0b", 3), "copilot-a_b.json"},
    };
    for (const auto& [provider, name, expected] : cases) {
        const std::string file = RawCapture::fileName(provider, name);
        EXPECT_EQ(file, expected);
        EXPECT_EQ(fs::path(file).filename(), fs::path(file));
    }
}

TEST_F(RawCaptureTest, WritesThePrivateBodyReplacingAnOlderCapture) {
    const fs::path file = RawCapture::dir() / "claude-HTTP500-usage.json";
    fs::create_directories(RawCapture::dir());
    ::chmod(RawCapture::dir().c_str(), 0755);
    std::ofstream(file) << "an older, longer capture from before";
    ::chmod(file.c_str(), 0644);

    const std::string body = "<html>\n  upstream \xff error\n</html>";
    RawCapture::dump(ProviderID::claude, "HTTP500-usage", body);

    EXPECT_EQ(test::fileText(file), body);
    EXPECT_EQ(test::fileMode(file), 0600u);
    EXPECT_EQ(test::fileMode(RawCapture::dir()), 0700u);
    EXPECT_TRUE(logged.empty()) << "only parse failures are logged";
    // Nothing but the capture is left behind (no temporary files).
    EXPECT_EQ(std::distance(fs::directory_iterator(RawCapture::dir()), fs::directory_iterator()), 1);
}

TEST_F(RawCaptureTest, MissingFoldersAreCreatedPrivate) {
    fs::remove_all(test::testDataHome() / "tallyglass");
    RawCapture::dump(ProviderID::cursor, "EMPTY-me", "");
    EXPECT_TRUE(fs::exists(RawCapture::dir() / "cursor-EMPTY-me.json"));
    EXPECT_EQ(test::fileMode(test::testDataHome() / "tallyglass"), 0700u);
    EXPECT_EQ(test::fileMode(RawCapture::dir()), 0700u);
}

TEST_F(RawCaptureTest, SecretsInJSONBodiesAreRedactedAtAnyDepth) {
    const std::string body = R"({
        "accessToken": "eyJ.secret",
        "user": {"email": "a@b.c", "session": {"id": 1}, "tokens": 5},
        "accounts": [{"id_token": "x", "refresh_token": "y", "name": "Team"}],
        "auth": {"access_token": "z", "password": "p", "secret": "s", "token": "t"}
    })";
    RawCapture::dump(ProviderID::openai, "auth_session", body);

    const std::string written = test::fileText(RawCapture::dir() / "openai-auth_session.json");
    for (const char* secret : {"eyJ.secret", "\"x\"", "\"y\"", "\"z\"", "\"p\"", "\"s\"", "\"t\""}) {
        EXPECT_EQ(written.find(secret), std::string::npos) << secret;
    }
    const auto json = nlohmann::json::parse(written);
    EXPECT_EQ(json["accessToken"], "[redacted]");
    EXPECT_EQ(json["user"]["session"], "[redacted]");
    EXPECT_EQ(json["user"]["email"], "a@b.c");
    EXPECT_EQ(json["user"]["tokens"], 5) << "only the exact member names are secrets";
    EXPECT_EQ(json["accounts"][0]["id_token"], "[redacted]");
    EXPECT_EQ(json["accounts"][0]["name"], "Team");
    EXPECT_EQ(json["auth"], nlohmann::json({{"access_token", "[redacted]"},
                                            {"password", "[redacted]"},
                                            {"secret", "[redacted]"},
                                            {"token", "[redacted]"}}));
}

// Services echo requests in error pages and name their credentials in many ways.
TEST_F(RawCaptureTest, CredentialsAreRedactedByPatternAndByValueInEveryKindOfBody) {
    const std::string cookie = "sk-ant-sid01-PlantedSessionValue0123456789";
    const std::string pat = "ghp_PlantedGitHubToken0123456789abcdef";
    const std::string fineGrained = "github_pat_11ABCDEFG0123456789_abcdefghijklmnop";
    const std::string opaque = "opaque-cookie-value-7f3a9c";  // no pattern: only its value gives it away
    const std::vector<std::string> secrets{opaque, cookie};

    const std::vector<std::pair<std::string, std::string>> bodies = {
        {"html", "<html><pre>GET /api\nCookie: sessionKey=" + cookie + "; other=" + opaque + "\nAuthorization: token " +
                     pat + "\n</pre></html>"},
        {"text", "upstream said: bad request (cookie=" + opaque + ") " + fineGrained},
        {"json", R"({"received":{"Authorization":")" + pat + R"(","Cookie":"x"},"sessionKey":")" + cookie +
                     R"(","apiKey":"k","clientAuthToken":"c","userPassword":"p","note":"echo )" + opaque + R"("})"},
        {"json in a string", R"({"error":"request had Cookie: a=)" + opaque + R"("})"},
        // The JSON reader would stop at the NUL and find nothing to redact in {"ok":1}.
        {"json cut short by a NUL byte", R"({"ok":1})" + std::string(1, '\0') + "echo " + opaque},
    };
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        RawCapture::dump(ProviderID::claude, "HTTP400-" + name, body, std::nullopt, secrets);
        const std::string written =
            test::fileText(RawCapture::dir() / RawCapture::fileName(ProviderID::claude, "HTTP400-" + name));
        for (const std::string& secret : {cookie, pat, fineGrained, opaque}) {
            EXPECT_EQ(written.find(secret), std::string::npos) << secret << " in " << written;
        }
        EXPECT_NE(written.find("[redacted]"), std::string::npos) << written;
    }

    const auto json = nlohmann::json::parse(test::fileText(RawCapture::dir() / "claude-HTTP400-json.json"));
    for (const char* member : {"sessionKey", "apiKey", "clientAuthToken", "userPassword"}) {
        EXPECT_EQ(json[member], "[redacted]") << member;
    }
    EXPECT_EQ(json["received"], nlohmann::json({{"Authorization", "[redacted]"}, {"Cookie", "[redacted]"}}));
    EXPECT_EQ(json["note"], "echo [redacted]");
}

// A credential nobody registered is still caught by its shape: a JSON Web Token anywhere
// (a text, a URL, a member name) and the services' token prefixes.
TEST_F(RawCaptureTest, TokenShapesAreRedactedWithoutBeingRegistered) {
    const std::string jwt = "eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiJ1c2VyIn0.U2lnbmF0dXJlLXBhcnQ";
    const std::string unsignedJWT = "eyJhbGciOiJub25lIn0.eyJzdWIiOiJ1c2VyIn0.";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Bearer " + jwt + " refused", "Bearer [redacted] refused"},
        {"see https://x.test/cb?id_token=" + jwt + "&state=1", "see https://x.test/cb?id_token=[redacted]&state=1"},
        {"unsigned " + unsignedJWT + " end", "unsigned [redacted] end"},
        {R"({")" + jwt + R"(":1})", R"({"[redacted]":1})"},
        {"key sk-ant-api03-AbCdEf0123456789xyz", "key [redacted]"},
        {"old sess-AbCdEf0123456789AbCdEf", "old [redacted]"},
        {"gho_AbCdEf0123456789AbCdEf and ghu_AbCdEf0123456789AbCdEf", "[redacted] and [redacted]"},
    };
    for (const auto& [body, expected] : cases) EXPECT_EQ(redactedSecrets(body), expected) << body;
    // Not a token: too short, or "eyJ" inside a word.
    for (const std::string body : {"eyJ.eyJ.x", "keyJar.value.more", "heyJude0123456789.ab.cd"}) {
        EXPECT_EQ(redactedSecrets(body), std::nullopt) << body;
    }
}

// Each form a sent value may come back in, and nothing shorter than a secret.
TEST_F(RawCaptureTest, ASentValueIsRegisteredInEveryFormItMayComeBackIn) {
    const auto forms = secretForms("user_01ABC%3A%3AtokenPart123");
    for (const std::string form :
         {"user_01ABC%3A%3AtokenPart123", "user_01ABC::tokenPart123", "user_01ABC%3a%3atokenPart123", "tokenPart123"}) {
        EXPECT_NE(std::find(forms.begin(), forms.end(), form), forms.end()) << form;
    }
    EXPECT_EQ(secretForms("user::ab"), std::vector<std::string>({"user::ab", "user%3A%3Aab", "user%3a%3aab"}));
    EXPECT_TRUE(secretForms("short").empty());
}

TEST_F(RawCaptureTest, OrdinaryTextAndFiguresSurviveTheScrub) {
    const std::vector<std::string> kept = {
        R"({"input_tokens":1200,"keyboard_shortcuts":true,"monkey":5,"task-name":"desk-top"})",
        "Please enable cookies: this page needs them. See https://example.com/ask-sk-questions",
        "short sk-abc and ghp_short stay",
    };
    for (const std::string& body : kept) EXPECT_EQ(redactedSecrets(body, {"12345678"}), std::nullopt) << body;
}

TEST_F(RawCaptureTest, BodiesWithoutSecretsAreKeptByteForByte) {
    for (const std::string& body :
         std::vector<std::string>{R"({ "b": 1,   "a": [1.50, "x"] })", "not json {\"token\":1", ""}) {
        EXPECT_EQ(redactedSecrets(body), std::nullopt) << body;
        RawCapture::dump(ProviderID::claude, "usage", body);
        EXPECT_EQ(test::fileText(RawCapture::dir() / "claude-usage.json"), body);
    }
}

TEST_F(RawCaptureTest, AParseFailureIsLoggedWithTheSavedFile) {
    RawCapture::dump(ProviderID::cursor, "usage_summary", "{}", "keyNotFound at plan");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "Parse failed for cursor usage_summary: keyNotFound at plan. Raw body saved to " +
                             (RawCapture::dir() / "cursor-usage_summary.json").string());
}

TEST_F(RawCaptureTest, AFailedWriteIsLoggedAndNeverThrown) {
    const std::string tooLong(300, 'n');  // longer than a file name may be
    RawCapture::dump(ProviderID::claude, tooLong, "{}", "some error");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(logged[0].starts_with("Could not write capture " + (RawCapture::dir() / "claude-").string()))
        << logged[0];

    // A plain file where the captures folder should be.
    logged.clear();
    fs::remove_all(RawCapture::dir());
    std::ofstream(RawCapture::dir()) << "in the way";
    RawCapture::dump(ProviderID::claude, "usage", "{}");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(logged[0].starts_with("Could not write capture ")) << logged[0];
    fs::remove(RawCapture::dir());
}

}  // namespace
}  // namespace tallyglass
