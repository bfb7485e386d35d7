#pragma once
// CheckHistory: when each source of the index (a local folder or a server
// path text) was last checked for changes completely, and last checked at
// all, in Unix seconds (0: never). The window owns one and hands copies to the
// jobs that update it (the change check, a finished index build); a job sends
// its updated copy back with the index path and key it belongs to. Stored
// beside index.bin as index.checks, valid only for the index key it was
// written with.
//
// index.checks, UTF-8 with "\n" line ends ("\r\n" read too):
//   line 1   "IFC1"
//   line 2   the index key text
//   lines 3+ source key TAB last_success TAB last_check (signed decimal)
// In the key and source fields, TAB, CR, LF and backslash are written as
// "\t", "\r", "\n" and "\\", so a folder name holding a line break cannot cut
// a line in two (which would make the whole file invalid and every source due
// forever). A backslash followed by anything else stands for itself, so files
// written before these escapes read as they always did. Any line that breaks
// the format makes the whole history empty: every source is due at once,
// which costs a check and loses nothing.
//
// A plain value; copies share nothing. The functions are pure or touch only
// the file; any thread.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace nv {

struct CheckTimes {
  std::int64_t last_success = 0;  // start of the last complete check; 0: never
  std::int64_t last_check = 0;    // end of the last check of any outcome; 0: never

  bool operator==(const CheckTimes&) const = default;
};

// source_key() of a source -> its check times.
using CheckHistory = std::map<std::string, CheckTimes>;

// A check lasts; a complete one is good for 24 hours, an incomplete one is
// retried after 15 minutes.
inline constexpr std::int64_t kCheckValidSeconds = 86400;
inline constexpr std::int64_t kCheckRetrySeconds = 900;

// Every source of `checked` gets last_check = time, then every source of
// `completed` gets last_success = time; a source without an entry first gets
// one with both 0.
void record_check_results(CheckHistory& history, std::span<const std::string> checked,
                          std::span<const std::string> completed, std::int64_t time);

// Whether a source is due at `now` (Unix seconds; 0 before 1970): without an
// entry, yes; while the last complete check is 0..86,399 s old, no; then,
// without any check time, yes; else no exactly while the last check is
// 0..899 s old. Times in the future count as due.
bool source_check_due(const CheckHistory& history, std::int64_t now, std::string_view source);

// The file's text for `history` and `key_text`.
std::string format_check_history(const CheckHistory& history, std::string_view key_text);
// The history in a file's bytes, or nothing when they are not a valid history
// for `key_text`.
std::optional<CheckHistory> parse_check_history(std::string_view bytes, std::string_view key_text);

// How a check or an index job that ran from `start` to `end` records itself:
// every source of the job was checked at `end`, the completed ones completely
// at `start`. So a completed source is not due for 24 hours, and one that was
// not completed is due 15 minutes after the end unless an earlier complete
// check is less than 24 hours old.
void record_finished_check(CheckHistory& history, std::span<const std::string> all,
                           std::span<const std::string> completed, std::int64_t start, std::int64_t end);

// The wall clock in whole Unix seconds; 0 when it reads before 1970.
std::int64_t unix_time_now();

// index.checks and its temporary beside an index path.
std::string check_history_path(const std::string& index_path);

// The stored history for this index and key; empty when the file is missing,
// unreadable, damaged or written for another key. Never fails.
CheckHistory load_check_history(const std::string& index_path, std::string_view key_text);

// Writes index.checks through a fresh temporary and a rename; the error of
// the write or the rename (the older file then stays).
Result<void> save_check_history(const CheckHistory& history, const std::string& index_path,
                                std::string_view key_text);

}  // namespace nv
