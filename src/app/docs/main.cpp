// Writes the manual page and the shell completions into a folder at build time, from the
// same option table as --help:  tallyglass-docs OUTDIR VERSION DATE
#include "app/cli/CommandLineDocs.h"
#include "app/cli/ShellCompletions.h"

#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

bool write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) std::cerr << "tallyglass-docs: cannot write " << file << '\n';
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: tallyglass-docs OUTDIR VERSION DATE\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    using namespace tallyglass;
    const bool written = write(folder / "tallyglass.1", CommandLineDocs::manPage(argv[2], argv[3])) &&
                         write(folder / "tallyglass.bash", ShellCompletions::bash()) &&
                         write(folder / "_tallyglass", ShellCompletions::zsh()) &&
                         write(folder / "tallyglass.fish", ShellCompletions::fish());
    return written ? 0 : 1;
}
