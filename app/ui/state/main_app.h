#pragma once
// MainApp: the one application object. It owns the settings, the search state,
// the results and their rows, the states of the dialogs and the splash, the
// receiving ends of every worker channel and the shared handles it gives the
// workers. It is built once by build_app (ui/app/build_app.h), driven every frame by
// `update` (ui/app/frame_update.h) and dropped when the window closes.
//
// Threads: the GUI thread alone touches a MainApp. Workers never see it: they
// get copies (settings, matcher) and shared handles (the index, job states,
// locks, the event sender) and answer through channels and the flags of their
// job states. Everything shared is held here by std::shared_ptr, so a worker
// that outlives a field's replacement keeps its own handle alive.
//
// This header only assembles the field groups, one header each, as the window
// uses them: channels (app_channels.h), the index and its jobs (app_jobs.h),
// the search (search_state.h), the results (results_state.h), the windows,
// dialogs and notices with the settings record (window_state.h), and the
// timers (app_timers.h); besides them the run-only overrides
// (run_overrides.h) and the worker threads (worker_threads.h). A function
// that reads one group and hands the object nowhere takes that group, so it
// includes that group's header only.
//
// Dropping the object raises the stop flags of every job it started and then
// joins their threads (worker_threads.h).

#include "ui/state/app_channels.h"
#include "ui/state/app_jobs.h"
#include "ui/state/app_timers.h"
#include "ui/state/file_operation_state.h"
#include "ui/state/results_state.h"
#include "ui/state/run_overrides.h"
#include "ui/state/search_state.h"
#include "ui/state/window_state.h"
#include "ui/state/worker_threads.h"

namespace nv {

struct MainApp {
  MainApp() = default;
  ~MainApp();
  MainApp(const MainApp&) = delete;
  MainApp& operator=(const MainApp&) = delete;

  Settings settings;
  RunOverrides overrides;  // --lang, --dark, --light: this run only
  bool demo_mode = false;

  AppChannels channels;
  AppJobs jobs;
  SearchState search;
  ResultsState results;
  WindowState window;
  AppTimers timers;

  // Repaint requests of workers (any thread); given to every worker.
  WorkerRepaint worker_repaint;
  // Declared last so that it is destroyed first: every worker is joined while
  // the channels and handles above still exist.
  FileOperationState file_ops;
  WorkerThreads threads;
};

// The theme the window shows (settings, or --dark / --light for this run).
bool app_dark_mode(const MainApp& app);

}  // namespace nv
