#pragma once
// Background jobs on the index that the window starts: indexing (a scan into
// the shared index, then a save), the background save of unsaved changes, the
// mount-list reader, and the handing of a new index handle to the live-update
// workers.
//
// The window hands each job copies (settings, sources) and shared handles (the
// index, its progress record, the save lock, the journal state, the event
// sender); a job never sees the application object. Every job that writes the
// index file holds `save_lock` while it does: the index build for its whole
// run, the background save and the exit save for theirs, so two saves never
// overlap and the exit save follows one that still runs.
//
// A job reports its end through its progress record (`finished`, `save_error`,
// the counts) and the frame turns that into a notice (worker_events.h); the
// background save and the mount-list reader send events.
//
// GUI thread for the start functions; the *_thread bodies run on their own
// threads with what they were given.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/index/job_state.h"
#include "core/live/journal_state.h"
#include "core/index/shared_index.h"
#include "core/settings/settings.h"
#include "ui/app/app_event.h"
#include "ui/app/app_host.h"

namespace nv {

struct MainApp;

// Normal indexing updates the loaded index when its key still fits; a rebuild
// always starts from an empty index.
enum class IndexMode : std::uint8_t { normal, rebuild };

// Starts indexing `sources` (none: every source of the settings).
//
// Refused (dropped) while an index job runs or an exclusion update runs or
// waits; deferred (index_requested) while indexing is paused, the first-run
// setup is open, the loader has not answered or a background save runs.
// Otherwise stops a change check and the live watch, decides whether the index
// starts empty (rebuild, or a stored key that does not fit the settings),
// starts the index build thread and shows "Indexing in the background".
void start_indexing(MainApp& app, AppHost& host, IndexMode mode,
                    std::optional<std::vector<std::string>> sources = std::nullopt);

// What the index build thread is given.
struct IndexBuildInputs {
  EventSender events;
  std::optional<std::vector<std::string>> sources;  // none: every source of the settings
  std::vector<std::string> drives;                  // the mount list, for the sources of the settings
  Settings settings;                                // a copy
  std::shared_ptr<std::mutex> save_lock;
  SharedJournalState journal;
  SharedIndex index;
  std::shared_ptr<IndexProgress> progress;
  bool fresh = false;    // the index was created empty for this job
  bool partial = false;  // only the given sources go into an index whose key fits
};

// The build: holds save_lock throughout; a partial job first writes
// index.sources from the roots the index holds when that file is missing; then
// the scan, the save and the exclusions snapshot (index_thread.h). Sets
// `finished` and asks for a frame.
void index_build_thread(IndexBuildInputs in);

// Hands the index a job fills to the live-update workers (waits for the mutex
// of their index handle, which the GUI thread never takes).
void publish_index_thread(std::shared_ptr<IndexWorkerShared> worker, SharedIndex index);

// What the background save thread is given.
struct BackgroundSaveInputs {
  EventSender events;
  std::string index_path;
  std::string key_text;
  std::shared_ptr<std::mutex> save_lock;
  SharedIndex index;
  std::shared_ptr<IndexProgress> progress;  // save_job
  SharedJournalState journal;
  std::shared_ptr<IndexWorkerShared> worker;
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
bool start_app_worker(MainApp& app, std::function<void()> body);

}  // namespace nv
