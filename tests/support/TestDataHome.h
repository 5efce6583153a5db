#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tallyglass::test {

// A private $XDG_DATA_HOME for the whole test process, removed at exit. Call it before
// anything resolves a data folder (RawCapture::dir()): it is resolved once per
// process.
inline const std::filesystem::path& testDataHome() {
    struct Folder {
        std::filesystem::path path;
        Folder() {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "tallyglass-test-XXXXXX").string();
            if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
            path = pattern;
            ::setenv("XDG_DATA_HOME", path.c_str(), 1);
        }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

}  // namespace tallyglass::test
