#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace tallyglass::bench {

// Writes the benchmark's log corpus under `root` (claude/projects/…, codex/sessions/…,
// codex/archived_sessions/…) unless a corpus of the same size is already there.
// Returns the bytes on disk.
std::int64_t makeActivityCorpus(const std::filesystem::path& root, std::int64_t claudeBytes);

// One more megabyte of transcript lines in the generator's shapes.
std::string activityAppend(int seed);

}  // namespace tallyglass::bench
