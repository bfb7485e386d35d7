#pragma once
// The status-line texts that the end of a background job leaves: an index job
// and a change check report their end through their shared job state, and the
// frame turns that state into one notice.
//
// Index job, the first rule that applies:
//  1. the job was cancelled through its stop flag (a change of the sources or
//     rules, the exit): "Indexing stopped | ..." like a job ended by "Stop
//     indexing" (what it indexed is incomplete and its final save was
//     cancelled), and the caller asks for indexing again;
//  2. the job left an outcome text of its own (a failed save): that text;
//  3. the memory limit was reached;
//  4. "Stop indexing" ended it;
//  5. folders were unavailable;
//  6. "Indexing finished (100%)".
// Then the offline sources and the unreadable compressed files are appended.
//
// Pure functions; any thread (texts are translated with the current language).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/index/job_state.h"

namespace nv {

// What the end of an index job says, read from its state.
struct IndexJobEnd {
  bool stopped = false;                       // stop flag
  std::optional<std::string> outcome_text;    // save_error
  bool memory_limit_reached = false;
  bool ended_early = false;                   // end_scan ("Stop indexing")
  std::uint64_t unavailable_folders = 0;
  std::uint64_t live_entries = 0;             // of the job's index
  std::uint64_t index_memory_mb = 0;          // the setting
  std::uint64_t default_memory_limit = 0;     // bytes, for the setting 0
  std::vector<std::string> offline_sources;   // problem_texts: "<server> (<why>)"
  std::uint64_t unreadable_archives = 0;
};

// Reads the flags, texts and counts of a finished job's progress; the entry
// count and the memory setting come from the caller.
IndexJobEnd read_index_job_end(const IndexProgress& progress, std::uint64_t live_entries,
                               std::uint64_t index_memory_mb, std::uint64_t default_memory_limit);

// The notice of a finished index job, with its appended parts. A reached
// memory limit is named in MiB: effective_memory_limit (settings_keys.h) of
// the setting and the automatic limit.
std::string index_job_outcome_text(const IndexJobEnd& end);

// The notice of a finished change check: its own outcome text, else the
// finished or folders-unavailable text.
std::string check_outcome_text(const std::optional<std::string>& outcome_text, std::uint64_t unavailable_folders);

}  // namespace nv
