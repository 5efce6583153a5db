#include "auth/CookiesFile.h"
#include "support/FileText.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <sys/resource.h>
#include <sys/stat.h>

namespace tallyglass {
namespace {

namespace fs = std::filesystem;
using test::entriesIn;
using test::fileMode;
using test::fileText;
using test::writeFile;

class CookiesFileTest : public ::testing::Test {
protected:
    const test::TemporaryFolder folder{"cookiesfile"};
    const fs::path& dir = folder.path();
};

const std::vector<Cookie> sampleCookies{
    {"sessionKey", "sk-ant-1", ".claude.ai", "/", true, true, 1767225600},
    {"lastActiveOrg", "org-1", "claude.ai", "/", true, false, std::nullopt},
    {"empty", "", "api.cursor.com", "/api", false, false, 42},
    {"q", "a=b; c", "[::1]", "", false, true, -5},
};

TEST_F(CookiesFileTest, RoundTripKeepsEveryCookieAsStored) {
    const fs::path file = dir / "cookies.txt";
    ASSERT_TRUE(CookiesFile::write(file, sampleCookies));
    EXPECT_EQ(CookiesFile::read(file), sampleCookies);

    // The lines are the ones curl writes and reads.
    const std::string text = fileText(file);
    EXPECT_NE(text.find("#HttpOnly_.claude.ai\tTRUE\t/\tTRUE\t1767225600\tsessionKey\tsk-ant-1\n"), std::string::npos);
    EXPECT_NE(text.find("\nclaude.ai\tFALSE\t/\tTRUE\t0\tlastActiveOrg\torg-1\n"), std::string::npos);
    EXPECT_NE(text.find("\napi.cursor.com\tFALSE\t/api\tFALSE\t42\tempty\t\n"), std::string::npos);
}

TEST_F(CookiesFileTest, LoadsABrowserExport) {
    const std::string exported =
        "# Netscape HTTP Cookie File\r\n"
        "# https://curl.se/docs/http-cookies.html\r\n"
        "\r\n"
        "claude.ai\tTRUE\t/\tTRUE\t1767225600.25\tsessionKey\tsk-1\r\n"
        ".chatgpt.com\tTRUE\t/\tfalse\t0\t__Secure-next-auth.session-token\teyJ.a.b\r\n"
        "#HttpOnly_cursor.com\tFALSE\t/\tTRUE\t1767225600\tWorkosCursorSessionToken\tuser%3A%3Ax\r\n"
        "cursor.com\tFALSE\t/\tFALSE\t0\tnovalue\n";
    const std::vector<Cookie> expected{
        {"sessionKey", "sk-1", ".claude.ai", "/", true, false, 1767225600},
        {"__Secure-next-auth.session-token", "eyJ.a.b", ".chatgpt.com", "/", false, false, std::nullopt},
        {"WorkosCursorSessionToken", "user%3A%3Ax", "cursor.com", "/", true, true, 1767225600},
        {"novalue", "", "cursor.com", "/", false, false, std::nullopt},
    };
    EXPECT_EQ(CookiesFile::parse(exported), expected);
}

TEST_F(CookiesFileTest, CorruptFileKeepsTheGoodLines) {
    using namespace std::string_literals;
    const std::string corrupt =
        "claude.ai\tFALSE\t/\tTRUE\t0\tgood1\tv1\n"
        "this is not a cookie line at all\n"
        "\x00\xff\xfe\x01\x02\t\t\t\t\t\t\n"s
        "claude.ai\tMAYBE\t/\tTRUE\t0\tbadflag\tv\n"
        "claude.ai\tFALSE\t/\tTRUE\tsoon\tbadexpiry\tv\n"
        "claude.ai\tFALSE\t/\tTRUE\t99999999999999999999\toverflow\tv\n"
        "claude.ai\tFALSE\t/\tTRUE\t0\tcr\tin\rside\n"
        "claude.ai\tFALSE\t/\tTRUE\t0\t\tnoname\n"
        "claude.ai\tFALSE\t/\tTRUE\t0\ttoo\tmany\tfields\n"
        "\tFALSE\t/\tTRUE\t0\tnodomain\tv\n"
        "#HttpOnly_\n"
        "cursor.com\tFALSE\t/\tFALSE\t0\tgood2\tv2\n"
        "chatgpt.com\tFALSE\t/\tTR"s;
    const fs::path file = dir / "cookies.txt";
    writeFile(file, corrupt);

    const auto cookies = CookiesFile::read(file);
    ASSERT_EQ(cookies.size(), 2u);
    EXPECT_EQ(cookies[0].name, "good1");
    EXPECT_EQ(cookies[1].name, "good2");
}

TEST_F(CookiesFileTest, MissingOrUnreadableFileIsEmpty) {
    EXPECT_TRUE(CookiesFile::read(dir / "absent.txt").empty());
    EXPECT_TRUE(CookiesFile::read(dir).empty());  // a folder where the file should be
}

TEST_F(CookiesFileTest, WritesAPrivateFileInPrivateNewFolders) {
    const fs::path file = dir / "data" / "tallyglass" / "cookies.txt";
    ASSERT_TRUE(CookiesFile::write(file, sampleCookies));

    EXPECT_EQ(fileMode(file), 0600u);
    EXPECT_EQ(fileMode(dir / "data"), 0700u);
    EXPECT_EQ(fileMode(dir / "data" / "tallyglass"), 0700u);

    // Replacing a file that someone made readable leaves a private one, and no temporary.
    ::chmod(file.c_str(), 0644);
    ASSERT_TRUE(CookiesFile::write(file, {}));
    EXPECT_EQ(fileMode(file), 0600u);
    EXPECT_EQ(entriesIn(file.parent_path()), 1u);
}

TEST_F(CookiesFileTest, LeavesOutCookiesTheFormatCannotHold) {
    std::vector<Cookie> cookies = sampleCookies;
    cookies.push_back({"tab", "a\tb", "claude.ai", "/", false, false, std::nullopt});
    cookies.push_back(
        {"newline", "a\nclaude.ai\tFALSE\t/\tFALSE\t0\tinjected\tx", "claude.ai", "/", false, false, std::nullopt});
    cookies.push_back({"name\r", "v", "claude.ai", "/", false, false, std::nullopt});
    const fs::path file = dir / "cookies.txt";
    ASSERT_TRUE(CookiesFile::write(file, cookies));
    EXPECT_EQ(CookiesFile::read(file), sampleCookies);
}

TEST_F(CookiesFileTest, FailedWriteLeavesTheOldFile) {
    // Parent is a regular file: the folder cannot be made.
    writeFile(dir / "plain", "x");
    EXPECT_FALSE(CookiesFile::write(dir / "plain" / "cookies.txt", sampleCookies));
    EXPECT_EQ(fileText(dir / "plain"), "x");

    // A write that fails half-way (file-size limit, which binds root too) must not touch
    // the file already there.
    const fs::path file = dir / "cookies.txt";
    ASSERT_TRUE(CookiesFile::write(file, sampleCookies));
    const std::string before = fileText(file);

    std::vector<Cookie> large;
    for (int i = 0; i < 64; ++i) {
        large.push_back({"c" + std::to_string(i), std::string(200, 'v'), "claude.ai", "/", false, false, {}});
    }
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = CookiesFile::write(file, large);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(fileText(file), before);
    EXPECT_EQ(entriesIn(dir), 2u) << "temporary file left behind";
}

}  // namespace
}  // namespace tallyglass
