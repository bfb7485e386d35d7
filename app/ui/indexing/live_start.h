#pragma once
// Starting live monitoring of the indexed folders: after the saved index is
// loaded with nothing to index, after every index job, after a change check
// when no watch runs or the running one lost events or roots, after an
// exclusion update and when indexing resumes.
//
// start_live_monitoring stops the running watch and starts a one-shot start
// thread. That thread installs the index handle, the exclusion rules and the
// program's own data folders into the live workers' state, starts the watch
// (AppJobs::live_watcher, ui/state/live_watch.h) on a thread of its own with a new
// stop flag, reports that flag on `live_status` and asks for a frame; the
// frame takes the report (ui/app/worker_events.h) and keeps the flag in `live_stop`.
//
// Why no watch is ever left running unseen: the window's end of the report
// channel closes the channel when it is dropped (a start superseded by
// indexing, a finished change check or the window's end) and raises the stop
// flag of any report still queued in it; a report sent after that fails, and
// the start thread then raises the flag itself. Both happen under the
// channel's own mutex, so one of the two always sees the flag.
//
// The start thread waits for its watch to end before it returns, so the
// application object's thread set joins every watch at the end (after raising
// its stop flags) and no watch outlives the handles it was given.
//
// GUI thread for start_live_monitoring; the start thread runs with copies and
// shared handles only.

#include <memory>
#include <string>
#include <vector>

#include "core/rules/exclusion_matcher.h"
#include "ui/indexing/index_job_handles.h"
#include "ui/state/app_event.h"
#include "ui/state/app_host.h"
#include "ui/state/live_watch.h"

namespace nv {

struct MainApp;

// Does nothing while indexing is paused, a start is under way (`live_status`
// set), in a demo run, while an exclusion update runs or waits, or while the
// first-run setup waits for its choice (its "Start indexing" indexes, and the
// end of that job starts the watch). Otherwise
// stops the running watch and starts the start thread; when the system
// refuses that thread, the notice says so and live monitoring stays off.
void start_live_monitoring(MainApp& app, AppHost& host);

// Stops live monitoring: raises the running watch's stop flag and drops it,
// and drops a start under way (`live_status`: the flag it reports is raised
// when it comes). Afterwards live monitoring is off until the next start.
void stop_live_monitoring(MainApp& app);

// What the start thread is given.
struct LiveStartInputs {
  std::shared_ptr<Channel<LiveStopFlag>> report;
  ExclusionMatcher matcher;
  std::vector<std::string> own_data_folders;
  std::vector<std::string> roots;
  IndexJobHandles handles;  // its events' repaint too
  std::shared_ptr<LiveWatcher> watcher;
};

// The start thread's body (see above). When the watch's own thread cannot be
// started, the new flag is reported raised and the notice "Live monitoring
// unavailable; use F5 or the daily check" is sent.
void live_monitor_start_thread(LiveStartInputs in);

// The window's end of a report channel: dropping its last copy closes the
// channel and raises the stop flag of every report still queued.
std::shared_ptr<Channel<LiveStopFlag>> window_end_of(std::shared_ptr<Channel<LiveStopFlag>> channel);

}  // namespace nv
