#pragma once
// The end of the window: the close request, the toolkit's exit hook, and the
// final save that runs after the window is gone.
//
// When the window is asked to close (not in a demo run), live monitoring
// stops, paused workers are woken, live changes are held, the running jobs are
// told to stop, and an ExitJob is parked in ExitJobSlot; `main` runs it after
// the run loop has returned. The job waits for a background save that still
// runs (save_lock) and then saves only when the index changed since the last
// save. Before that, the folders live monitoring was told of and had not
// applied yet are applied (for a few seconds at most; sources left undone are
// checked at the next start). A failed save prints "Saving failed: {e}" on
// standard error: there is no window left to show it.
//
// GUI thread for handle_close_request and on_exit; run_exit_save_job on the
// process's first thread after the window is gone.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/index/job_state.h"
#include "core/live/change_applier.h"
#include "core/live/journal_state.h"
#include "core/index/shared_index.h"
#include "ui/state/app_host.h"

namespace nv {

struct MainApp;

struct ExitJob {
  std::string index_path;
  std::string key_text;
  std::shared_ptr<std::mutex> save_lock;
  std::shared_ptr<IndexWorkerShared> live_worker;
  SharedIndex index;
  SharedJournalState journal;
  std::vector<std::string> roots;  // the local index roots
  ChangeSeams seams;               // how live monitoring lists folders
};

// The job of the current settings and handles.
ExitJob make_exit_job(const MainApp& app);

// The close request of this frame, when there is one (see above).
void handle_close_request(MainApp& app, AppHost& host);

// The toolkit's exit hook: stops live monitoring and raises the stop flags of
// the index job, the change check and the saved-index loader.
void on_exit(MainApp& app);

// Saves the index when it changed since the last save (see above).
void run_exit_save_job(const ExitJob& job);

}  // namespace nv
