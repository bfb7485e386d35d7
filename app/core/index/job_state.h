#pragma once
// Shared job state: what a background job (scan, save, load, change check,
// exclusion update, compressed-file and server listing, search) shares with
// the window, and what the index workers share with it for longer.
//
// IndexProgress: counters and flags are plain atomics (workers add and set
// without locks; the window reads them every frame; no ordering between fields
// is relied on, except that memory_peak is raised by compare-and-swap). Texts
// and lists sit behind their own mutex, held only for a copy or a push. The
// window pauses (paused, which several jobs may share), ends ("Stop indexing":
// end_scan, keep what was indexed) and cancels (stop: writers fail with
// "cancelled") through it. stop and end_scan are only ever raised.
//
// IndexWorkerShared: the indexing job's progress, the current SharedIndex
// handle, the exclusion rules and the program's own data folders, the change
// counter and the flags of the live change tracking.
//
// Both are held by std::shared_ptr by the window and the workers; a record lives
// as long as its last holder.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/guarded.h"
#include "core/base/result.h"
#include "core/index/entry_record.h"
#include "core/index/shared_index.h"

namespace nv {

// The compiled exclusion rules (settings layer). Held here by a shared handle
// to an immutable matcher; workers copy it before use.
class ExclusionMatcher;

struct IndexProgress {
  // Pause switch; one flag object may be shared by several records.
  std::shared_ptr<std::atomic<bool>> paused = std::make_shared<std::atomic<bool>>(false);
  std::atomic<std::uint64_t> count{0};  // the job's main count (scan: live entries after each merge)
  std::atomic<std::uint64_t> total{0};  // size of the work (folders queued, bytes to write or read, ...)
  std::atomic<std::uint64_t> done{0};   // work done, in the unit of total
  std::atomic<std::uint64_t> phase{0};  // step of the job; see the status texts of each job
  Guarded<std::string> current_folder;  // published with publish_current_folder()
  std::atomic<std::uint64_t> source_number{0};  // 1-based
  std::atomic<std::uint64_t> source_count{0};   // 0 hides the source prefix
  Guarded<std::string> current_source;
  Guarded<std::optional<std::string>> save_error;     // any text means a failed run
  Guarded<std::vector<std::string>> completed_sources;
  std::atomic<std::uint64_t> problem_count{0};
  Guarded<std::vector<EntryId>> retry_folders;
  std::atomic<std::uint64_t> memory_limit{0};  // bytes; 0 = no limit
  std::atomic<std::uint64_t> memory_peak{0};   // raise with raise_memory_peak()
  std::atomic<std::uint64_t> root_expected{0};
  std::atomic<std::uint64_t> root_start_count{0};
  std::atomic<std::uint64_t> root_listed{0};
  Guarded<std::vector<std::string>> problem_texts;  // "<server path text> (<error>)"
  std::atomic<std::uint64_t> archives_failed{0};
  std::atomic<std::uint64_t> archives_cut{0};
  std::atomic<bool> finished{false};
  std::atomic<bool> stop{false};
  std::atomic<bool> index_changed{false};
  std::atomic<bool> memory_limit_reached{false};
  std::atomic<bool> end_scan{false};
  std::atomic<bool> quick_stage{false};
};

// A new record: a new cleared paused flag, every count 0, empty texts and
// lists, no save_error, every flag cleared.
std::shared_ptr<IndexProgress> new_index_progress();

struct IndexWorkerShared {
  std::shared_ptr<IndexProgress> progress;  // the indexing job's progress
  Guarded<SharedIndex> index;               // replaced when a loaded index is installed
  // Grows by 1 with every batch of changes applied by the change check, the
  // live change tracking or the exclusion worker (see note_index_change()).
  std::atomic<std::uint64_t> change_generation{0};
  Guarded<std::shared_ptr<const ExclusionMatcher>> matcher;
  // Makes index-changing background work exclusive: the exclusion update for its
  // whole run, the live change tracking and the watch supervisor per batch.
  std::mutex update_lock;
  Guarded<std::vector<std::string>> own_data_folders;  // lower-cased; never indexed or watched
  std::atomic<bool> dirty{false};              // changed since the last save
  std::atomic<bool> hold_live_changes{false};  // live tracking keeps its events and applies nothing
  std::atomic<bool> watch_lost{false};         // live tracking lost events or its watcher
  std::atomic<bool> full_check_requested{false};        // a check of every source is wanted
  std::atomic<std::uint64_t> watch_failed_count{0};     // sources whose live watch could not be set up
  // Folders live tracking was told of but had not applied when its watch
  // ended (a restart after a check, the window's end): the next watch takes
  // them over, and the final save applies them.
  Guarded<std::vector<std::string>> live_pending;
};

// The record with a new IndexProgress, change_generation 0 and every flag
// cleared. The caller then sets progress->paused from its settings.
std::shared_ptr<IndexWorkerShared> new_index_worker_shared(SharedIndex index,
                                                           std::shared_ptr<const ExclusionMatcher> matcher,
                                                           std::vector<std::string> own_data_folders);

// Records one applied batch of changes: dirty set, change_generation + 1.
void note_index_change(IndexWorkerShared& shared);

// Run by a pausable worker before each unit of work (a folder to list, a
// buffer to write): while paused, sleeps in 40 ms steps, leaving early once
// stop or end_scan is raised. Then fails with "cancelled" when stop is raised;
// succeeds otherwise (the caller tests end_scan itself: a scan adds no further
// folders, and what was written or listed stays).
Result<void> pause_wait(const IndexProgress& p);

// Replaces current_folder by the path (lossy UTF-8) unless someone else holds
// its mutex; never blocks. Gives whether it was published.
bool publish_current_folder(IndexProgress& p, std::string_view path);

// Raises memory_peak to `estimate` when larger (compare-and-swap; never lowers).
void raise_memory_peak(IndexProgress& p, std::uint64_t estimate);

// The fraction of the indexing job for the status line: 1 when finished; in
// phase 1 or 3 with a total, done / total; in phase 0 with root_expected,
// root_listed / root_expected, at most 0.99999988; otherwise none.
std::optional<double> indexing_fraction(const IndexProgress& p);

// Loading and saving: done / total with a total, else none.
std::optional<double> transfer_fraction(const IndexProgress& p);
// Whether the load/save bar is shown: while the fraction is below 0.99999997,
// and at 1 only once finished is set.
bool transfer_bar_visible(const IndexProgress& p);

}  // namespace nv
