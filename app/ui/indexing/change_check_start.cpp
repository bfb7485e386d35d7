/*
 * Starts change checks from the GUI thread. change_check_gate collects the reasons against a
 * check, and if none applies start_change_check builds a task of copies and shared handles for the
 * worker. The progress objects stay behind in check_job and save_job, and a set check_job makes
 * the gate refuse a second check. The full-check flag lives in the live worker and is raised and
 * taken through the two request functions.
 */
#include "ui/indexing/change_check_start.h"

#include "core/jobs/change_seams.h"
#include "core/live/change_check.h"
#include "core/settings/index_sources.h"
#include "core/settings/settings_matcher.h"
#include "ui/indexing/index_job_handles.h"
#include "ui/indexing/index_jobs.h"
#include "ui/state/main_app.h"

namespace nv {

ChangeCheckGate change_check_gate(const MainApp& app, const AppHost& host) {
  const WindowState& w = app.window;
  ChangeCheckGate g;
  g.indexing_paused = app.settings.indexing_paused;
  g.first_run_setup_open = w.first_run_setup_open();
  g.check_running = app.jobs.check_job != nullptr;
  g.index_job_running = app.jobs.index_job.has_value();
  g.loader_pending = !loader_answered(app.channels);
  g.save_running = app.jobs.save_running->load();
  g.closing = host.close_requested();
  g.exclusion_update_running_or_waiting = w.exclusion_update_running || w.pending_exclusion_update.has_value();
  g.demo = app.demo_mode;
  return g;
}

// A default gate has every reason false, so a further bool that defaults to false is covered by
// the defaulted comparison without a change here.
bool change_check_may_start(const ChangeCheckGate& g) { return g == ChangeCheckGate{}; }

void start_change_check(MainApp& app, AppHost& host, std::optional<std::vector<std::string>> sources) {
  if (!change_check_may_start(change_check_gate(app, host)) || !app.jobs.live_worker) return;

  ChangeCheckTask task;
  task.progress = new_index_progress();
  task.save_progress = new_index_progress();
  // Pausing indexing pauses the check too.
  task.progress->paused = app.jobs.live_worker->progress->paused;
  // The shared flag itself is handed over, not its value, so a later store in apply_pause reaches
  // a check that already runs.
  task.save_progress->paused = app.jobs.live_worker->progress->paused;
  task.matcher = build_exclusion_matcher(app.settings);
  task.history = app.jobs.check_history;
  // No list means all sources, while a given empty list stays empty and ends at the next line.
  task.sources = sources ? std::move(*sources) : index_sources(app.settings, app.window.mount_list);
  if (task.sources.empty()) return;  // nothing to check: no job, no files written
  IndexJobHandles h = index_job_handles(app);
  task.index_path = std::move(h.index_path);
  task.key = std::move(h.key_text);
  task.check_lock = app.jobs.check_lock;
  task.index = std::move(h.index);
  task.journal = std::move(h.journal);
  task.worker = std::move(h.worker);
  task.save_flag = app.jobs.save_running;
  task.save_lock = std::move(h.save_lock);
  task.seams = change_seams(own_data_folders(app.settings));
  task.send_history = [events = h.events](CheckHistory history, std::string index_path, std::string key) {
    events.send(CheckHistoryLoadedEvent{std::move(key), std::move(index_path), std::move(history)});
  };
  task.request_repaint = h.events.repaint();
  task.refresh_servers = server_refresher();

  // Copied out first, because moving the task into the thread's closure empties its pointers.
  std::shared_ptr<IndexProgress> progress = task.progress;
  std::shared_ptr<IndexProgress> save_progress = task.save_progress;
  // Raised before the thread exists, so the check does not begin ahead of the hold; taken back if
  // no thread starts.
  app.jobs.live_worker->hold_live_changes = true;
  if (!start_app_worker(app.threads, [task = std::move(task)]() mutable { change_check_thread(std::move(task)); })) {
    app.jobs.live_worker->hold_live_changes = false;
    return;
  }
  app.jobs.check_job = std::move(progress);
  app.jobs.save_job = std::move(save_progress);
  app.timers.last_check_started = host.now();
}

void request_full_check(AppJobs& jobs) {
  if (jobs.live_worker) jobs.live_worker->full_check_requested = true;
}

bool take_full_check_request(AppJobs& jobs) {
  // exchange reads and clears in one step, so a request raised by another thread at that moment is
  // either taken now or left for the next call.
  return jobs.live_worker && jobs.live_worker->full_check_requested.exchange(false);
}

std::vector<std::string> due_sources(const CheckHistory& history, std::int64_t now,
                                     const std::vector<std::string>& sources) {
  std::vector<std::string> due;
  for (const std::string& s : sources) {
    if (source_check_due(history, now, s)) due.push_back(s);
  }
  return due;
}

std::uint64_t failed_watch_count(const AppJobs& jobs) {
  return jobs.live_worker ? jobs.live_worker->watch_failed_count.load() : 0;
}

}  // namespace nv
