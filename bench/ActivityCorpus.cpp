/*
 * Generates a deterministic log corpus shaped like Claude Code transcripts and Codex rollouts,
 * plus extra transcript lines for append tests. ClaudeWriter turns a seeded engine, session id,
 * working folder and a seconds clock into JSON lines, advancing the clock with each message.
 * makeActivityCorpus uses one writer per file and spreads 2,000 files over 100 project folders. It
 * copies earlier openings into resumed sessions, then writes Codex rollouts, compressing every
 * third one. All seeds are fixed, so the same size gives the same bytes, and a size-named marker
 * written last lets later calls just sum the files on disk.
 */
#include "ActivityCorpus.h"

#include <zstd.h>

#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace tallyglass::bench {

namespace {

namespace fs = std::filesystem;

// 2,000 files over 100 project folders gives 20 transcripts per folder.
constexpr int claudeFiles = 2000;
constexpr int projects = 100;

// Text shaped like what the tools write: words, some escapes, code-ish lines.
std::string prose(std::mt19937& random, std::size_t bytes) {
    static const char* const words[] = {"the",
                                        "build",
                                        "fails",
                                        "because",
                                        "struct",
                                        "return",
                                        "auto",
                                        "const",
                                        "std::vector<int>",
                                        "\\n",
                                        "\\\"value\\\"",
                                        "index",
                                        "scan",
                                        "file",
                                        "line",
                                        "token",
                                        "// why",
                                        "{",
                                        "}",
                                        "if",
                                        "for",
                                        "0x1f",
                                        "ms",
                                        "error:"};
    std::string text;
    text.reserve(bytes + 32);
    // Stops at the first word that reaches the target, so text can run over by one word and its
    // separator; the 32 spare reserved bytes cover the longest word, 16 characters, plus a
    // two-byte separator.
    while (text.size() < bytes) {
        text += words[random() % std::size(words)];
        // About one separator in eleven is a JSON-escaped newline (backslash then n); the rest are
        // spaces.
        text += random() % 11 == 0 ? "\\n" : " ";
    }
    return text;
}

std::string timestamp(std::int64_t second) {
    // For second 1728007: day 20, rest 7, giving "2026-03-21T00:00:07.007Z"; the millisecond field
    // is second % 1000, a varying filler rather than a fraction of the second.
    const std::int64_t day = second / 86400, rest = second % 86400;
    // Days of March 2026 and on; the day of the month stays valid for the generator's range.
    char text[40];
    std::snprintf(text, sizeof text, "2026-03-%02dT%02d:%02d:%02d.%03dZ", static_cast<int>(1 + day % 28),
                  static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60),
                  static_cast<int>(second % 1000));
    return text;
}

// Fields are set by aggregate initialization in declaration order (engine, session, cwd, clock),
// and message starts at 0.
struct ClaudeWriter {
    std::mt19937 random;
    std::string session, cwd;
    // Seconds from which every line's timestamp is formatted; each user line adds 7 and each
    // response adds 11.
    std::int64_t clock;
    int message = 0;

    // Common prefix of every line, left open: callers append their own fields and the closing
    // brace.
    std::string head(const char* type, bool sidechain = false) {
        return std::string("{\"parentUuid\":\"p-") + std::to_string(random()) +
               "\",\"isSidechain\":" + (sidechain ? "true" : "false") + ",\"userType\":\"external\",\"cwd\":\"" + cwd +
               "\",\"sessionId\":\"" + session + "\",\"version\":\"2.0.14\",\"gitBranch\":\"main\",\"type\":\"" + type +
               "\"";
    }

    // A tool result carrying roughly `bytes` of prose, as the user turn that follows a tool call.
    std::string user(std::size_t bytes) {
        clock += 7;
        return head("user") + ",\"message\":{\"role\":\"user\",\"content\":[{\"tool_use_id\":\"toolu_" +
               std::to_string(random()) + "\",\"type\":\"tool_result\",\"content\":\"" + prose(random, bytes) +
               "\"}]},\"uuid\":\"u-" + std::to_string(random()) + "\",\"timestamp\":\"" + timestamp(clock) + "\"}\n";
    }

    // One API response as the tool writes it: a line per content block, the same id and
    // usage on each (the first block's line written while the reply streamed, so its
    // output count is smaller).
    std::string response() {
        clock += 11;
        // Ids repeat within a response and differ across responses: session "sess-100000" gives
        // "msg_sess-100" followed by the message counter.
        const std::string id = "msg_" + session.substr(0, 8) + std::to_string(message++);
        const std::string request = "req_" + std::to_string(random());
        // Two or three blocks: thinking, text, and sometimes a tool call.
        const int blocks = 2 + static_cast<int>(random() % 2);
        // Drawn once per response, so every block's line carries the same counts.
        const std::int64_t input = 3 + random() % 40, write = random() % 4000, read = 20000 + random() % 90000,
                           output = 50 + random() % 2000;
        std::string lines;
        for (int b = 0; b < blocks; ++b) {
            const std::string usage =
                "{\"input_tokens\":" + std::to_string(input) +
                ",\"cache_creation_input_tokens\":" + std::to_string(write) +
                ",\"cache_read_input_tokens\":" + std::to_string(read) +
                ",\"cache_creation\":{\"ephemeral_5m_input_tokens\":" + std::to_string(write) +
                ",\"ephemeral_1h_input_tokens\":0},\"output_tokens\":" + std::to_string(b == 0 ? 1 : output) +
                ",\"service_tier\":\"standard\"}";
            const std::string content =
                b == 0   ? "{\"type\":\"thinking\",\"thinking\":\"" + prose(random, 900) + "\",\"signature\":\"sig\"}"
                : b == 1 ? "{\"type\":\"text\",\"text\":\"" + prose(random, 500) + "\"}"
                         : "{\"type\":\"tool_use\",\"id\":\"toolu_1\",\"name\":\"Edit\",\"input\":{\"file_path\":\"" +
                               cwd + "/src/a.cpp\",\"old_string\":\"" + prose(random, 300) + "\"}}";
            lines += head("assistant") + ",\"message\":{\"id\":\"" + id +
                     "\",\"type\":\"message\",\"role\":\"assistant\",\"model\":\"claude-opus-4-5-20251101\","
                     "\"content\":[" +
                     content + "],\"stop_reason\":null,\"stop_sequence\":null,\"usage\":" + usage +
                     "},\"requestId\":\"" + request + "\",\"uuid\":\"a-" + std::to_string(random()) +
                     "\",\"timestamp\":\"" + timestamp(clock) + "\"}\n";
        }
        return lines;
    }

    // A user payload of 200 to 6,199 bytes, then a response.
    std::string turn() { return user(200 + random() % 6000) + response(); }
};

// Creates missing parent folders and replaces any earlier file; a failed write surfaces as an
// exception.
void writeFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

std::string codexRollout(std::mt19937& random, int n, std::size_t bytes) {
    // Rollouts start 5,000 seconds apart and cycle over 17 working folders.
    std::int64_t clock = n * 5000;
    const std::string cwd = "/home/dev/project" + std::to_string(n % 17);
    std::string text = "{\"timestamp\":\"" + timestamp(clock) + "\",\"type\":\"session_meta\",\"payload\":{\"id\":\"" +
                       std::to_string(n) + "-sess\",\"timestamp\":\"" + timestamp(clock) + "\",\"cwd\":\"" + cwd +
                       "\",\"originator\":\"codex_cli_rs\",\"cli_version\":\"0.46.0\",\"source\":\"cli\"}}\n";
    std::int64_t input = 0, cached = 0, output = 0, reasoning = 0;
    // Each pass adds a whole turn, so a rollout ends at or just past `bytes`.
    while (text.size() < bytes) {
        clock += 9;
        text += "{\"timestamp\":\"" + timestamp(clock) + "\",\"type\":\"turn_context\",\"payload\":{\"cwd\":\"" + cwd +
                "\",\"approval_policy\":\"on-request\",\"model\":\"gpt-5-codex\",\"effort\":\"medium\"}}\n";
        for (int item = 0; item < 4; ++item) {
            text += "{\"timestamp\":\"" + timestamp(clock) +
                    "\",\"type\":\"response_item\",\"payload\":{\"type\":\"message\",\"role\":\"assistant\","
                    "\"content\":[{\"type\":\"output_text\",\"text\":\"" +
                    prose(random, 600 + random() % 4000) + "\"}]}}\n";
        }
        // Per-turn counts: cached is half the input and reasoning a third of the output; the
        // running totals above accumulate them over the session.
        const std::int64_t in = 5000 + random() % 30000, ca = in / 2, out = 100 + random() % 3000, re = out / 3;
        input += in, cached += ca, output += out, reasoning += re;
        // total_tokens sums input and output only.
        const auto usage = [](std::int64_t i, std::int64_t c, std::int64_t o, std::int64_t r) {
            return "{\"input_tokens\":" + std::to_string(i) + ",\"cached_input_tokens\":" + std::to_string(c) +
                   ",\"output_tokens\":" + std::to_string(o) + ",\"reasoning_output_tokens\":" + std::to_string(r) +
                   ",\"total_tokens\":" + std::to_string(i + o) + "}";
        };
        // Each count twice, as the CLI sends it again with rate-limit updates.
        for (int twice = 0; twice < 2; ++twice) {
            // The repeat is stamped one second later but carries identical counts.
            text += "{\"timestamp\":\"" + timestamp(clock + twice) +
                    "\",\"type\":\"event_msg\",\"payload\":{\"type\":\"token_count\",\"info\":{\"total_token_usage\":" +
                    usage(input, cached, output, reasoning) + ",\"last_token_usage\":" + usage(in, ca, out, re) +
                    ",\"model_context_window\":272000},\"rate_limits\":{\"primary\":{\"used_percent\":12.0}}}}\n";
        }
    }
    return text;
}

std::string zstdCompress(const std::string& bytes) {
    // Sized to the worst case, then trimmed to what level-3 compression produced.
    std::string out(ZSTD_compressBound(bytes.size()), '\0');
    const std::size_t size = ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 3);
    if (ZSTD_isError(size)) throw std::runtime_error("zstd failed");
    out.resize(size);
    return out;
}

}  // namespace

std::string activityAppend(int seed) {
    // The clock starts at day 20, so appended lines are stamped 21 March, and each seed gets its
    // own session id.
    ClaudeWriter writer{std::mt19937(static_cast<unsigned>(seed)), "appended-" + std::to_string(seed),
                        "/home/dev/project0", 86400 * 20};
    std::string bytes;
    while (bytes.size() < (1u << 20)) bytes += writer.turn();
    return bytes;
}

std::int64_t makeActivityCorpus(const fs::path& root, std::int64_t claudeBytes) {
    // The marker's name holds the requested size, so a corpus of another size is regenerated
    // instead of reused.
    const fs::path marker = root / ("complete-" + std::to_string(claudeBytes));
    std::int64_t total = 0;
    if (fs::exists(marker)) {
        // On reuse, the total is the sum of the regular files now present, the empty marker
        // included.
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_regular_file()) total += static_cast<std::int64_t>(entry.file_size());
        return total;
    }
    // Any partial or other-sized corpus is cleared before regenerating.
    fs::remove_all(root);
    // Seed 42 drives only the resume picks and the Codex rollouts; each Claude file's text comes
    // from its own engine, seeded with the file's index.
    std::mt19937 random(42);
    // For 1 GiB, each file targets 536,870 bytes and stops at the first turn that reaches it.
    const std::int64_t perFile = claudeBytes / claudeFiles;
    std::vector<std::string> firstParts;  // what resumed sessions copy
    for (int f = 0; f < claudeFiles; ++f) {
        const int project = f % projects;
        ClaudeWriter writer{std::mt19937(static_cast<unsigned>(f)), "sess-" + std::to_string(100000 + f),
                            "/home/dev/project" + std::to_string(project), static_cast<std::int64_t>(f % 28) * 86400};
        std::string bytes;
        // One session in ten was resumed: it starts with a copy of an earlier one's lines.
        if (f % 10 == 9 && !firstParts.empty()) bytes = firstParts[random() % firstParts.size()];
        while (static_cast<std::int64_t>(bytes.size()) < perFile) bytes += writer.turn();
        // Files 0, 10, 20, … donate their first third, so by file 9 there is already file 0's part
        // to copy.
        if (f % 10 == 0) {
            std::string part = bytes.substr(0, bytes.size() / 3);
            // With no newline in the third, rfind gives npos and npos + 1 wraps to 0, leaving the
            // part empty.
            part.resize(part.rfind('\n') + 1);  // whole lines only
            firstParts.push_back(std::move(part));
        }
        // Folder names are the working folder with slashes as dashes. For sub-agent files (f % 20
        // == 19) the session folder is the previous file's, which shares this project because f %
        // 100 is then at least 19.
        const fs::path folder = root / "claude/projects" / ("-home-dev-project" + std::to_string(project));
        // One file in twenty is a sub-agent's, in its session's folder.
        const fs::path file = f % 20 == 19 ? folder / ("sess-" + std::to_string(100000 + f - 1)) / "subagents" /
                                                 ("agent-" + std::to_string(f) + ".jsonl")
                                           : folder / (writer.session + ".jsonl");
        writeFile(file, bytes);
        total += static_cast<std::int64_t>(bytes.size());
    }
    // A fifth of the Claude size: 1024 MiB gives 204.8 MiB, split into 204 files of about 1 MiB
    // each, with at least one file.
    const std::int64_t codexBytes = claudeBytes / 5;
    const int codexFiles = static_cast<int>(std::max<std::int64_t>(1, codexBytes / (1 << 20)));
    for (int n = 0; n < codexFiles; ++n) {
        const std::string bytes = codexRollout(random, n, static_cast<std::size_t>(codexBytes / codexFiles));
        const std::string name = "rollout-2026-03-" + std::to_string(10 + n % 18) + "T10-00-00-" + std::to_string(n);
        // Rollouts 0, 3, 6, … are archived compressed; the total counts their compressed size,
        // matching the bytes on disk.
        if (n % 3 == 0) {
            const std::string packed = zstdCompress(bytes);
            writeFile(root / "codex/archived_sessions" / (name + ".jsonl.zst"), packed);
            total += static_cast<std::int64_t>(packed.size());
        } else {
            writeFile(root / "codex/sessions/2026/03" / std::to_string(10 + n % 18) / (name + ".jsonl"), bytes);
            total += static_cast<std::int64_t>(bytes.size());
        }
    }
    // Written last, so a run cut short leaves no marker and the next call rebuilds.
    writeFile(marker, "");
    return total;
}

}  // namespace tallyglass::bench
