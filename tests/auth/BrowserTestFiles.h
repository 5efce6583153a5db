#pragma once

// Shared by the browser-import tests: the real browser databases under
// tests/fixtures/browsers (see its regenerate script), and the test kit's folders and
// file helpers under the names these tests use.

#include "auth/Cookie.h"
#include "support/FileText.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tallyglass::browsertest {

namespace fs = std::filesystem;

using test::fileText;
using test::TemporaryFolder;
using test::writeFile;

inline fs::path fixture(const std::string& relative) { return fs::path(TALLYGLASS_FIXTURES) / "browsers" / relative; }

// The values the fixture server set, by cookie name; no error text may contain one.
inline const std::map<std::string, std::string>& fixtureValues() {
    static const std::map<std::string, std::string> values{
        {"sessionKey", "sk-ant-sid01-fixture-claude-session"},
        {"lastActiveOrg", "org-fixture-0001"},
        {"__Secure-next-auth.session-token.0", "fixture-openai-chunk-zero"},
        {"__Secure-next-auth.session-token.1", "fixture-openai-chunk-one"},
        {"oai-did", "fixture-device-id"},
        {"WorkosCursorSessionToken", "user_fixture%3A%3Acursor-token"},
    };
    return values;
}

inline void expectNoValueIn(const std::string& text) {
    for (const auto& [name, value] : fixtureValues()) EXPECT_EQ(text.find(value), std::string::npos) << text;
}

// Points TMPDIR (where private database copies go) at a folder of the test's own, so a
// test can see what is left behind; restores it afterwards.
class TemporaryFolderOverride {
public:
    explicit TemporaryFolderOverride(const fs::path& folder) {
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        fs::create_directories(folder);
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderOverride() {
        if (old_) {
            ::setenv("TMPDIR", old_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

private:
    std::optional<std::string> old_;
};

}  // namespace tallyglass::browsertest
