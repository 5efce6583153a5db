#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>

// What a SQLite file's own bytes tell before SQLite itself is let at it. Both answers come
// from a few pages read with plain reads (never more than the caps below), so a hostile
// file costs nothing to look at.
namespace tallyglass::SQLiteFileHeader {

// The entries of the schema table (tables, indexes, views, triggers) counted from its
// b-tree in the main file, stopping once more than `cap` were seen (the answer is then
// cap + 1). None when the file is not a SQLite database this walk can follow (SQLite then
// says why itself). SQLite parses the whole schema before its first statement, whatever
// that statement reads; this count is how a schema of thousands of tables is refused
// before that parse.
std::optional<std::size_t> schemaEntries(const std::filesystem::path& database, std::size_t cap);

// Whether `wal` is a WAL file whose header SQLite rejects (a wrong magic number or page
// size): SQLite then takes the log as empty, so no committed page is in it. A file shorter
// than a header is not judged (false): SQLite takes that as empty by itself, and a writer
// may be about to write its header.
bool hasForeignHeader(const std::filesystem::path& wal);

}  // namespace tallyglass::SQLiteFileHeader
