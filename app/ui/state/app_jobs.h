#pragma once
// The application object's index and its jobs: the shared index, the handles
// shared with the live-update workers, the progress records of the running
// jobs, the locks and flags every save and check takes, the journal state and
// the check history.
//
// GUI thread only. Everything a worker also holds is a std::shared_ptr, so a
// worker that outlives a field's replacement keeps its own handle alive.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "core/index/job_state.h"
#include "core/index/shared_index.h"
#include "core/live/check_history.h"
#include "core/live/journal_state.h"
#include "ui/state/index_move.h"
#include "ui/state/live_watch.h"

namespace nv {

struct IndexJob {
  std::shared_ptr<IndexProgress> progress;
  SharedIndex index;      // the index the job fills
  std::uint8_t state = 0; // 0: a real job; 1: the sample of --show progress (never finishes)
  // Raised by the job each time a scanned result is whole in memory (a source
  // walked, before its save; the scan ended, before the final save): the
  // frame re-runs the search at once instead of after the save.
  std::shared_ptr<std::atomic<std::uint64_t>> results_ready = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::uint64_t results_seen = 0;  // the value of results_ready the search last re-ran for
};

struct AppJobs {
  SharedIndex shared_index;
  std::shared_ptr<IndexWorkerShared> live_worker;
  std::optional<IndexJob> index_job;
  std::shared_ptr<IndexProgress> check_job;        // null: no change check runs
  std::shared_ptr<IndexProgress> save_job;         // the latest background save
  std::shared_ptr<IndexProgress> loader_progress;  // the saved-index loader's
  std::shared_ptr<IndexProgress> search_progress;  // the newest search request's
  std::shared_ptr<std::mutex> save_lock = std::make_shared<std::mutex>();
  // Held by a change check from its start to its end: one check at a time.
  std::shared_ptr<std::mutex> check_lock = std::make_shared<std::mutex>();
  std::shared_ptr<std::atomic<bool>> save_running = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> file_op_running = std::make_shared<std::atomic<bool>>(false);
  SharedJournalState journal_state;
  LiveStopFlag live_stop;  // null: live monitoring is off
  std::shared_ptr<LiveWatcher> live_watcher = standard_live_watcher();  // runs every watch
  // The running exclusions update's progress; null when none runs. Its
  // end_scan ends the update early at exit.
  std::shared_ptr<IndexProgress> exclusion_job;
  CheckHistory check_history;
  // A move of the saved index to another folder; null when none was started.
  std::shared_ptr<IndexMove> index_move;
  // Settings saves: one lock for all of them, and the generation of the newest.
  std::shared_ptr<std::mutex> settings_save_lock = std::make_shared<std::mutex>();
  std::shared_ptr<std::atomic<std::uint64_t>> settings_save_generation =
      std::make_shared<std::atomic<std::uint64_t>>(0);
};

// 2 when no index job exists, else the job's flag byte.
inline std::uint8_t index_state(const AppJobs& jobs) { return jobs.index_job ? jobs.index_job->state : 2; }

}  // namespace nv
