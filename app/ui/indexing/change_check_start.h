#pragma once
// The window's side of the change check: View > Refresh (F5) and the check
// scheduler start one through start_change_check, which decides from the
// application object whether a check may run now, builds its task from the
// settings in force and runs change_check_thread (core/live/change_check.h)
// on a worker thread of the window. The finished check is taken back by the
// frame update (ui/app/worker_events.h: finish_change_check).
//
// Refused (nothing happens, nothing is remembered) while: indexing is paused;
// the first-run setup is open; a change check or an index job runs; the
// saved-index loader has not answered; a background save runs; the window is
// closing; an exclusion update runs or waits; in a demo run.
//
// GUI thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/live/check_history.h"
#include "ui/state/app_host.h"

namespace nv {

struct MainApp;
struct AppJobs;

// What decides whether a check may start, read from the application object.
struct ChangeCheckGate {
  bool indexing_paused = false;
  bool first_run_setup_open = false;
  bool check_running = false;
  bool index_job_running = false;
  bool loader_pending = false;
  bool save_running = false;
  bool closing = false;
  bool exclusion_update_running_or_waiting = false;
  bool demo = false;

  bool operator==(const ChangeCheckGate&) const = default;
};

ChangeCheckGate change_check_gate(const MainApp& app, const AppHost& host);
bool change_check_may_start(const ChangeCheckGate& gate);

// Starts a change check of `sources`, or of every source (the index roots of
// the detected drives, then the servers) when none is given; an empty list
// starts nothing. Sets check_job, save_job and last_check_started when it
// starts.
void start_change_check(MainApp& app, AppHost& host, std::optional<std::vector<std::string>> sources);

// The full-check request of the index workers (IndexWorkerShared): raised when
// an index job ends or live monitoring lost events, taken by the scheduler.
void request_full_check(AppJobs& jobs);
bool take_full_check_request(AppJobs& jobs);

// The sources of `sources` that are due (source_check_due), in order.
std::vector<std::string> due_sources(const CheckHistory& history, std::int64_t now,
                                     const std::vector<std::string>& sources);

// Sources whose live watch could not be set up.
std::uint64_t failed_watch_count(const AppJobs& jobs);

}  // namespace nv
