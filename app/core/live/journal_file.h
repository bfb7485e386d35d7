#pragma once
// index.journal: per volume, the saved position in a file-system change
// journal, so that a later start could read only what changed since. Such
// journals exist only for volumes named by a drive letter ("C:") on another
// platform; here no source ever has one, so the file is written with no
// volume record and records read from an existing file are carried back
// unchanged. What stays active is the binding: the file belongs to one
// index.bin (its length and time) and one index key.
//
// Layout, little-endian, at most 4 MiB when read:
//   "IFJ1" | u64 length of index.bin | u64 whole seconds of its time since 1970
//   | u32 nanoseconds | u32 key length K (<= 1,048,576) | K bytes of key
//   | u32 volume count V (<= 256) | V records
// A record: u32 name length N (<= 1,048,576) | N bytes of volume name ("C:")
//   | u32 volume value | u64 journal value | i64 position (>= 0)
// Records are in byte order of their names; nothing follows the last one.
// Anything else (short, too long, another index.bin or key, a name that is not
// a volume, a negative position, a name twice, a byte too many) is ignored
// whole.
//
// Threads: plain functions; the callers serialise through the JournalState
// mutex (journal_state.h).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/index/index_side_files.h"

namespace nv {

struct JournalCursor {
  std::uint32_t volume = 0;   // identifies the volume's journal instance
  std::uint64_t journal = 0;  // for the platform that writes them; carried only
  std::int64_t position = 0;  // never negative

  bool operator==(const JournalCursor&) const = default;
};

// Volume name ("C:") -> cursor.
using JournalCursors = std::map<std::string, JournalCursor>;

inline constexpr std::uint64_t kMaxJournalFileBytes = std::uint64_t{4} << 20;

// The volume name of a source text that is exactly a letter and ":", or a
// letter, ":" and "\" or "/": the upper-case letter and ":". None otherwise
// (every path of this platform).
std::optional<std::string> volume_root_name(std::string_view source);

// index.journal beside an index path.
std::string journal_path(const std::string& index_path);

// The file's bytes; "oversized journal sidecar string" (invalid data) for a key
// or name of 4 GiB or more.
Result<std::string> encode_journal_sidecar(const JournalCursors& cursors, const IndexFileIdentity& identity,
                                           std::string_view key_text);
// The cursors in a file's bytes, or none when they are not a valid file for
// this identity and key.
std::optional<JournalCursors> decode_journal_sidecar(std::string_view bytes, const IndexFileIdentity& identity,
                                                     std::string_view key_text);

// The cursors of index.journal for the index.bin at `index_path` as it is now
// and for `key_text`; empty when the file is missing, stale or invalid, or
// when index.bin cannot be identified. Never fails.
JournalCursors read_journal_sidecar(const std::string& index_path, std::string_view key_text);

// Writes index.journal for the index.bin as it is now: its metadata error
// when it cannot be identified, "index timestamp predates epoch" (invalid data)
// for a time before 1970. A file that already holds exactly these bytes is not
// written again; otherwise through a fresh "journal.pending" temporary, synced
// and renamed over.
Result<void> write_journal_sidecar(const JournalCursors& cursors, const std::string& index_path,
                                   std::string_view key_text);

}  // namespace nv
