#include <cstdio>
#include <cstring>

namespace {

constexpr const char* usage =
    "Usage: tallyglass [options]\n"
    "\n"
    "Shows how much of your AI coding-service allowances (Claude, ChatGPT/Codex,\n"
    "Cursor, GitHub Copilot) you have used, from the system tray.\n"
    "\n"
    "Options:\n"
    "  -h, --help       Show this help and exit.\n"
    "  -v, --version    Show the version and exit.\n";

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            std::printf("tallyglass %s\n", TALLYGLASS_VERSION);
            return 0;
        }
        std::fprintf(stderr, "tallyglass: unknown option %s\n\n%s", argv[i], usage);
        return 2;
    }
    std::fputs("tallyglass: the tray program is not built yet; try --help.\n", stderr);
    return 0;
}
