#pragma once
// The first step of every frame: everything background work has to say
// reaches the application object here, and here the timers start work while
// the window is idle.
//
// In this order: the history pause, the AppEvent channel (drained), the
// saved-index loader's answer, the live-monitoring report, the search answers,
// the end of a change check, the re-run after index changes, the idle work
// (mount list, background save, check scheduler, the idle wake-up), deferred
// indexing, the index job (progress re-runs and its end), and the exclusion
// update. The index job re-runs the search at once whenever it announces a
// whole scanned result (before each of its saves), so the first answer does
// not wait for index.bin to be written; otherwise at most once a second.
//
// Nothing here waits: receives are tries, the index is read only without
// waiting (or on an index nothing else holds yet), and running work is polled
// through repaint requests at the delays of ui/state/timers.h.
//
// GUI thread only.

#include "ui/state/app_host.h"

namespace nv {

struct MainApp;

void handle_worker_events(MainApp& app, AppHost& host);

// Idle: indexing not paused, no index job, no change check, the loader has
// answered, not a demo run, and no exclusion update runs or waits.
bool app_is_idle(const MainApp& app);

// The steps, in the order handle_worker_events runs them (each may be run
// alone by a test).
void remember_after_pause(MainApp& app, AppHost& host);
void take_app_events(MainApp& app, AppHost& host);
void take_loader_answer(MainApp& app, AppHost& host);
void take_live_report(MainApp& app, AppHost& host);
void take_search_results(MainApp& app);
void finish_change_check(MainApp& app, AppHost& host);
void rerun_after_changes(MainApp& app, AppHost& host);
void run_idle_work(MainApp& app, AppHost& host);
void run_deferred_indexing(MainApp& app, AppHost& host);
void follow_index_job(MainApp& app, AppHost& host);

}  // namespace nv
