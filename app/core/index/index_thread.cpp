/*
 * Runs the scan and the final save in sequence on the calling thread, reporting through the job's
 * progress record and touching the exclusions snapshot and checked sources only after the save
 * succeeded.
 */
#include "core/index/index_thread.h"

#include "core/base/translate.h"
#include "core/index/scan.h"

namespace nv {

std::string saving_failed_text(std::string_view error) {
  return translate_format("Index ready; saving failed: {e}", {{"e", error}});
}

void index_load_thread(const ScanJob& job, const IndexThreadHooks& hooks) {
  IndexProgress& p = *job.progress;
  run_scan(job);
  p.phase = 3;
  // An empty hook yields a default Result, which counts as a success.
  Result<void> saved = hooks.save_index_job ? hooks.save_index_job() : Result<void>();
  if (!saved) {
    p.save_error.set(saving_failed_text(saved.error().message()));
  } else {
    if (hooks.save_exclusions_snapshot) {
      if (Result<void> snap = hooks.save_exclusions_snapshot(); !snap) p.save_error.set(snap.error().message());
    }
    if (hooks.record_checked_sources) hooks.record_checked_sources(p.completed_sources.get());
  }
  p.finished = true;
}

}  // namespace nv
