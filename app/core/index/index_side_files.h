#pragma once
// The side files that tie index.bin to what it was built from.
//
// index.key: the index key text of the settings the index was built with
// (the text itself comes from the settings layer), UTF-8, the whole file.
// index.sources: the sources that index.bin covers completely, bound to one
// state of index.bin by its length and modification time (FORMAT.md). Any
// later write of index.bin changes its time, so an index.sources left from
// before no longer matches until it is written again.
//
// Both are written through a ".pending" temporary created afresh and renamed
// over the final name; a failed write removes the temporary and leaves the
// final file as it was.
//
// Threads: plain file functions; the thread that runs a save writes them, any
// thread may read them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace nv {

inline constexpr std::string_view kSourcesMagic = "IFS1";
inline constexpr std::uint64_t kMaxSourcesFileBytes = std::uint64_t{4} << 20;
inline constexpr std::uint32_t kMaxSourcesRoots = 100000;

// Paths of the side files of an index path (index.key, index.key.pending,
// index.sources, index.sources.pending with the default name).
std::string index_key_path(const std::string& index_path);
std::string index_sources_path(const std::string& index_path);

// The text of index.key; the empty text (which matches no key) when the file
// is missing, unreadable or not UTF-8.
std::string read_index_key(const std::string& index_path);

// Writes index.key through index.key.pending. Success or the first error.
Result<void> write_index_key(const std::string& index_path, std::string_view key_text);

// The identity of index.bin: its length and its modification time, both as
// nanoseconds since the Unix epoch (0 for a time before it; index.sources) and
// as whole seconds with their nanoseconds (index.journal, which refuses a time
// before the epoch itself).
struct IndexFileIdentity {
  std::uint64_t length = 0;
  unsigned __int128 mtime_ns = 0;
  std::int64_t mtime_seconds = 0;  // negative before the epoch
  std::uint32_t mtime_nanos = 0;   // 0..999,999,999
  bool operator==(const IndexFileIdentity&) const = default;
};
// The metadata error when the file's metadata cannot be read.
Result<IndexFileIdentity> index_file_identity(const std::string& index_path);

// A read position in a byte string.
struct ByteCursor {
  std::string_view rest;
};
// A 4-byte length and that many bytes as a text; none (cursor unchanged) when
// fewer bytes remain or they are not UTF-8.
std::optional<std::string> read_prefixed_string(ByteCursor& cursor);

// The roots listed in index.sources, or none when the file is missing, is
// larger than 4 MiB, is malformed (short, wrong magic, more than 100,000
// roots, a bad text, bytes after the last root), or belongs to another state
// of index.bin or another key.
std::optional<std::vector<std::string>> read_sources_file(const std::string& index_path, std::string_view key_text);

// Writes index.sources for the index.bin as it is now, through
// index.sources.pending. index.bin must exist: otherwise its metadata error
// and nothing is written. The limits of the reader are not enforced here: a
// file beyond them is written but never accepted.
Result<void> write_sources_file(const std::string& index_path, std::string_view key_text,
                                std::span<const std::string> roots);

// Whether the saved sources rule the saved index out: true when index.sources
// exists but does not belong to this index.bin and key or is damaged (tested
// first), or when some wanted source is not among its roots; false when the
// file is missing or lists every wanted source. Sources compare after
// trimming white space and trailing "/" (never below one character), so
// /home/u/ matches /home/u, and / matches //.
bool saved_sources_changed(const std::string& index_path, std::string_view key_text,
                           std::span<const std::string> wanted);

}  // namespace nv
