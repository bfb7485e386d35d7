#pragma once
// The watch of live monitoring as the window starts it: one LiveWatcher runs
// one watch of the local index roots on the thread that calls it, applying
// changes to the index the live workers hold, until the watch's stop flag or
// the stop flag of the live workers' progress is raised.
//
// The window holds one LiveWatcher (AppJobs::live_watcher) and starts every
// watch through it (ui/indexing/live_start.h), so tests put a fake in its place. The
// standard watcher runs watch_supervisor_thread (core/live/live_monitor.h)
// over inotify, handing changed folders to apply_changed_folders with the
// program's real listing seams, and sends the notice
// live_unavailable_notice() once the roots are watched when some of them
// could not be.
//
// Threads: `run` is called on the live-monitoring start thread, never on the
// GUI thread; the inputs are copies and shared handles only.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/index/job_state.h"
#include "core/live/journal_state.h"
#include "ui/state/app_event.h"

namespace nv {

// The stop flag of one running watch of live monitoring.
using LiveStopFlag = std::shared_ptr<std::atomic<bool>>;

// What one watch is given.
struct LiveWatchInputs {
  std::vector<std::string> roots;  // local index roots only
  std::string index_path;
  std::string key_text;
  SharedJournalState journal;
  std::shared_ptr<IndexWorkerShared> worker;  // index handle, matcher and own folders already installed
  WorkerRepaint repaint;
  LiveStopFlag stop;
  std::shared_ptr<std::mutex> save_lock;
  // The folder of index.bin and the settings folder as spelled on disk:
  // changes inside them are the program's own writes.
  std::vector<std::string> own_data_paths;
  EventSender events;  // the notice when roots cannot be watched
};

class LiveWatcher {
 public:
  virtual ~LiveWatcher() = default;
  // Watches until in.stop or in.worker->progress->stop is raised; counts the
  // roots whose watch could not be set up in the worker state.
  virtual void run(LiveWatchInputs in) = 0;
};

// The watcher every window starts with: inotify (see above).
std::shared_ptr<LiveWatcher> standard_live_watcher();

// "Live monitoring unavailable for {failed} sources | F5 or daily check",
// translated.
std::string live_unavailable_notice(std::uint64_t failed);

}  // namespace nv
