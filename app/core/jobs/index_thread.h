#pragma once
// The indexing thread's work: run the scan, then save the index once more with
// everything the scan built (the name order included), then tell the window
// the outcome through the progress and set `finished`.
//
// The thread itself is started by the application shell; this is its body, so
// it runs the same way under a test. Neighbours reach it through hooks that
// the shell fills (each may be empty, meaning there is nothing to do):
//  - save_index_job: the final save of index.bin and its side files;
//  - save_exclusions_snapshot: writes the exclusion settings the index was
//    built with (index.exclusions);
//  - record_checked_sources: records the completed sources as checked in the
//    check history;
//  - scan_ended: the scan's result is whole in memory (called after the scan,
//    before the final save), so the window can answer searches from it while
//    the save still writes.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/live/journal_state.h"
#include "core/scan/scan_job.h"
#include "core/settings/settings.h"

namespace nv {

struct IndexThreadHooks {
  std::function<Result<void>()> save_index_job;
  std::function<Result<void>()> save_exclusions_snapshot;
  std::function<void(const std::vector<std::string>& completed)> record_checked_sources;
  std::function<void()> scan_ended;
};

// The text of a failed final save, translated, with the error filled in:
// "Index ready; saving failed: {e}".
std::string saving_failed_text(std::string_view error);

// What the shell's start_indexing hands the indexing thread, from the
// settings: the sources (index_sources() over `drives`, the local mount points
// it detected), a copy of the matcher, the program's own data folders, the
// memory limit of index_memory_mb put into the progress, and storage that
// saves index.bin and its side files where the settings put them (the journal
// written after every save). Seams for servers and compressed files stay
// empty for the caller to fill.
ScanJob make_index_scan_job(const Settings& settings, std::span<const std::string> drives, SharedIndex index,
                            std::shared_ptr<IndexProgress> progress, SharedJournalState journal);

// The hooks for the same: save_index_job() of that index file and key, and
// the exclusions snapshot of `settings`. `record_checked_sources` is the
// change tracking's and may be empty.
IndexThreadHooks make_index_thread_hooks(const Settings& settings, SharedIndex index,
                                         std::shared_ptr<IndexProgress> progress, SharedJournalState journal,
                                         std::function<void(const std::vector<std::string>&)> record_checked_sources);

// run_scan(), then phase 3, scan_ended and the final save; on failure save_error holds
// saving_failed_text(); on success the exclusions snapshot is written (its own error
// text into save_error when that fails) and the completed sources are recorded
// as checked. Then `finished` is set.
void index_load_thread(const ScanJob& job, const IndexThreadHooks& hooks);

}  // namespace nv
