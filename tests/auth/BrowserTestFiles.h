#pragma once

// Shared by the browser-import tests: the real browser databases under
// tests/fixtures/browsers (see its regenerate script) and a scratch folder per test.

#include "auth/Cookie.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tallyglass::browsertest {

namespace fs = std::filesystem;

inline fs::path fixture(const std::string& relative) {
    return fs::path(TALLYGLASS_FIXTURES) / "browsers" / relative;
}

inline std::string fileContents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void putFile(const fs::path& path, std::string_view contents) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
}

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
    for (const auto& [name, value] : fixtureValues())
        EXPECT_EQ(text.find(value), std::string::npos) << text;
}

// A fresh folder, removed with everything in it at the end of the test.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "browser-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "no scratch folder";
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& relative) const { return path_ / relative; }

private:
    fs::path path_;
};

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
