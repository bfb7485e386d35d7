#pragma once
// The search history: the user's recent searches, newest first, with the
// file-type filter and the four match flags each one ran with, kept in memory
// and in history.txt beside the settings file.
//
// File form (UTF-8, lines ended by LF):
//   #nvfind-history 1
//   <query>\tcase=0\tregex=0\twhole_word=0\tpath=0\tfilter=3
//   ...                                    (one line per entry, newest first)
// The reader is lenient: CR before LF is dropped, the last line needs no LF,
// the five fields may come in any order, and a damaged line is skipped on its
// own. A query never holds a TAB or a line break (check_history_entry refuses
// control characters), so there is no escaping.
//
// A file with another first line was written by another version of the
// program: it is copied byte for byte to "history.txt.unknown-version<n>.bak"
// and never overwritten in this run (`writable` turns false). The same happens,
// without the copy, to a file that cannot be read. Saving goes through a
// temporary ".history-<pid>-<n>.tmp" in the same folder that is synced and
// renamed over the final name, so a crash leaves the old or the new history,
// never a cut one; a failed save removes its temporary and leaves the old file.
//
// Errors: the operations that write return the I/O error; their caller shows
// "Could not save search history: {error}". Reading reports nothing.
//
// Threads: a SearchHistory belongs to one thread (the window's). The counter
// behind the temporary names is process-wide and atomic, so two histories in
// one process never pick the same temporary.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"

namespace nv {

// Flags in the order case, regex, whole word, path. MatchOptions keeps another
// order on purpose; copies between the two go field by field by name.
struct HistoryEntry {
  std::string query;
  std::uint64_t filter = 0;  // FilterPreset index, 0..7
  std::uint8_t case_sensitive = 0;
  std::uint8_t regex = 0;
  std::uint8_t whole_word = 0;
  std::uint8_t path = 0;
  bool operator==(const HistoryEntry&) const = default;
};

inline constexpr std::string_view kHistoryHeader = "#nvfind-history 1";
inline constexpr std::uint64_t kHistoryLimitMax = 200;
inline constexpr std::size_t kHistoryQueryMaxChars = 500;  // Unicode scalar values
inline constexpr std::uint64_t kHistoryFilterMax = 7;
inline constexpr int kHistoryBackupNames = 1000;           // numbers 0..999
// history.txt is at most 200 lines of at most 500 characters and a few fields;
// anything far beyond that is not a history this program wrote.
inline constexpr std::uint64_t kHistoryFileMaxBytes = 16u << 20;

struct SearchHistory {
  std::vector<HistoryEntry> entries;     // newest first, no two with the same query
  std::optional<std::string> file_path;  // none: memory only (demo runs)
  std::uint64_t limit = 50;              // at most kHistoryLimitMax
  bool keep = true;                      // setting keep_history
  bool writable = true;                  // false after an unreadable or foreign file: saves do nothing
  bool loaded = false;                   // the first load was tried
};

// A history for `file_path` (none: memory only), keeping `limit` entries
// (capped at 200), loaded at once when `keep` is on.
SearchHistory open_history(std::optional<std::string> file_path, std::uint64_t limit, bool keep);

// The entry with its query trimmed of white space, or none when the query is
// empty, longer than 500 characters, holds a control character (below U+0020,
// U+007F..U+009F), or the filter is above 7.
std::optional<HistoryEntry> check_history_entry(HistoryEntry entry);

// What the lines of a history file hold.
struct ParsedHistory {
  bool known_version = false;         // the first line is the header
  std::vector<HistoryEntry> entries;  // valid lines in file order, first of each query, at most `limit`
};
ParsedHistory parse_history_text(std::string_view bytes, std::uint64_t limit);

// The file's text for `entries`.
std::string history_file_text(const std::vector<HistoryEntry>& entries);

// Reads file_path into entries (see the contract above); sets `loaded`.
void load_history(SearchHistory& history);

// Writes the whole history; does nothing when it is not writable or has no file.
Result<void> save_history(const SearchHistory& history);

// Records one search: refused entries are dropped silently; the query moves to
// the front (whatever its flags were), the list is cut to `limit`, and the
// file is rewritten. Nothing happens while `keep` is off or `limit` is 0.
Result<void> add_history_entry(SearchHistory& history, HistoryEntry entry);

// Forgets every entry; writes the header-only file only when a file exists
// (clearing never creates one). A file not read yet is read first, so that a
// file of another version is copied aside before anything else happens.
Result<void> clear_history(SearchHistory& history);

// Applies the settings keep_history and history_limit; saves only when keeping
// and the limit went down.
Result<void> set_history_options(SearchHistory& history, bool keep, std::uint64_t limit);

// Copies `bytes` (a file of another version) beside `file_path` under the
// first free backup name; a backup with the same bytes already there counts as
// done. Returns the backup's path.
Result<std::string> back_up_foreign_history(const std::string& file_path, std::string_view bytes);

}  // namespace nv
