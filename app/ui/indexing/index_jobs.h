#pragma once
// Background jobs on the index that the window starts: indexing (a scan into
// the shared index, then a save), the background save of unsaved changes, the
// mount-list reader, and the handing of a new index handle to the live-update
// workers.
//
// The window hands each job copies (settings, sources), its progress record and
// the shared handles of index_job_handles.h (the index, the save lock, the
// journal state, the event sender); a job never sees the application object. Every job that writes the
// index file holds `save_lock` while it does: the index build for its whole
// run, the background save and the exit save for theirs, so two saves never
// overlap and the exit save follows one that still runs.
//
// A job reports its end through its progress record (`finished`, `save_error`,
// the counts) and the frame turns that into a notice (ui/app/worker_events.h); the
// background save and the mount-list reader send events.
//
// A thread the system refuses to start leaves no job marked as running: the
// start function shows "Could not start a background task; try again in a
// moment" and puts back what it had changed, so the window never waits for an
// answer that cannot come.
//
// GUI thread for the start functions; the *_thread bodies run on their own
// threads with what they were given.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/index/job_state.h"
#include "core/live/check_history.h"
#include "core/live/journal_state.h"
#include "core/index/shared_index.h"
#include "core/settings/settings.h"
#include "ui/indexing/index_job_handles.h"
#include "ui/state/app_event.h"
#include "ui/state/app_host.h"

namespace nv {

struct MainApp;
class WorkerThreads;

// Normal indexing updates the loaded index when its key still fits; a rebuild
// always starts from an empty index.
enum class IndexMode : std::uint8_t { normal, rebuild };

// Starts indexing `sources` (none: every source of the settings).
//
// Refused (dropped) while an index job runs or an exclusion update runs or
// waits; deferred (index_requested) while indexing is paused, the first-run
// setup is open, the loader has not answered or a background save runs.
// Otherwise stops a change check and the live watch, decides whether the index
// starts empty (rebuild, or a stored key that is missing, unreadable or does
// not fit the settings), starts the index build thread and shows "Indexing in
// the background". A fresh index replaces the shown one only once its job runs.
void start_indexing(MainApp& app, AppHost& host, IndexMode mode,
                    std::optional<std::vector<std::string>> sources = std::nullopt);

// What the index build thread is given.
struct IndexBuildInputs {
  IndexJobHandles handles;  // of `settings`; its index is the one the job fills
  std::optional<std::vector<std::string>> sources;  // none: every source of the settings
  std::vector<std::string> drives;                  // the mount list, for the sources of the settings
  Settings settings;                                // a copy
  std::shared_ptr<IndexProgress> progress;
  bool fresh = false;    // the index was created empty for this job
  bool partial = false;  // only the given sources go into an index whose key fits
  // Raised (with a repaint) whenever the scanned result is whole in memory:
  // before each save of the scan and before the final save (IndexJob).
  std::shared_ptr<std::atomic<std::uint64_t>> results_ready;
};

// Whether a job for `settings` starts from an empty index: always for a
// rebuild; otherwise when the stored key (empty when index.key is missing or
// unreadable) is not one the saved-index loader accepts for these settings.
bool index_job_starts_fresh(IndexMode mode, const Settings& settings, std::string_view stored_key);

// The build: holds save_lock throughout. Loads the journal side file into the
// shared state (a fresh index drops its cursors); a partial job then writes
// index.sources from the roots the index holds when that file is missing (a
// failure becomes the job's outcome text and the job goes on); then the scan,
// the save and the exclusions snapshot (index_thread.h). After a good save the
// check history records the job (record_finished_check), is saved ("Could
// not save check history: {e}" on failure) and is sent to the window. Sets
// `finished`, asks for a frame, and only then lets go of save_lock.
void index_build_thread(IndexBuildInputs in);

// Hands the index a job fills to the live-update workers (waits for the mutex
// of their index handle, which the GUI thread never takes).
void publish_index_thread(std::shared_ptr<IndexWorkerShared> worker, SharedIndex index);

// What the background save thread is given.
struct BackgroundSaveInputs {
  IndexJobHandles handles;
  std::shared_ptr<IndexProgress> progress;  // save_job
  std::shared_ptr<std::atomic<bool>> save_running;
};

// Saves under save_lock; a failure raises `dirty` again (a later idle frame
// retries) and sends "Saving failed: {e}". Clears save_running.
void save_index_thread(BackgroundSaveInputs in);

// Starts the background save when save_running can be switched on (else
// nothing: the unsaved flag stays, a later frame tries again).
void start_background_save(MainApp& app, AppHost& host);

// Reads the mounted local drives and sends them (MountListEvent).
void mount_list_thread(EventSender events);
void start_mount_list_reader(MainApp& app);

// Starts a worker thread of the application object; when the system refuses
// the thread, standard error says so and false comes back (the caller leaves
// no job marked as running).
bool start_app_worker(WorkerThreads& threads, std::function<void()> body);

// The notice of a worker thread that could not be started.
std::string thread_refused_notice();

}  // namespace nv
