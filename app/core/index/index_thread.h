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
//    check history.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/index/scan_job.h"

namespace nv {

struct IndexThreadHooks {
  std::function<Result<void>()> save_index_job;
  std::function<Result<void>()> save_exclusions_snapshot;
  std::function<void(const std::vector<std::string>& completed)> record_checked_sources;
};

// The text of a failed final save, translated, with the error filled in:
// "Index ready; saving failed: {e}".
std::string saving_failed_text(std::string_view error);

// run_scan(), then phase 3 and the final save; on failure save_error holds
// saving_failed_text(); on success the exclusions snapshot is written (its own error
// text into save_error when that fails) and the completed sources are recorded
// as checked. Then `finished` is set.
void index_load_thread(const ScanJob& job, const IndexThreadHooks& hooks);

}  // namespace nv
