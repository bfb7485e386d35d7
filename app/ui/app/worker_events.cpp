/*
 * Polls the background work once per frame and carries its answers into the application object.
 * Each step checks whether its channel or job exists, takes what is ready without blocking on a
 * receive, and asks for a later frame if it has to look again. The job slots, the live-monitoring
 * stop flag and the timer marks in MainApp are the shared state: one step clears or sets them, and
 * later steps read them to decide whether new work may start. Checks and index jobs lead back to
 * live monitoring when they end.
 */
#include "ui/app/worker_events.h"

#include <type_traits>
#include <variant>

#include "core/index/entry_walks.h"
#include "core/scan/memory_limit.h"
#include "core/scan/mounts.h"
#include "core/settings/index_key.h"
#include "core/settings/index_sources.h"
#include "core/settings/settings_matcher.h"
#include "ui/actions/result_actions.h"
#include "ui/app/loader_intake.h"
#include "ui/i18n/tr.h"
#include "ui/indexing/change_check_start.h"
#include "ui/indexing/exclusion_updates.h"
#include "ui/indexing/index_jobs.h"
#include "ui/indexing/job_outcome.h"
#include "ui/indexing/live_start.h"
#include "ui/state/main_app.h"
#include "ui/state/recent_searches.h"
#include "ui/state/request_search.h"
#include "ui/state/results_intake.h"
#include "ui/state/timers.h"

namespace nv {

namespace {

void ask_frame(AppHost& host, const TimerStep& step) {
  if (step.repaint_after) host.request_repaint_after(*step.repaint_after);
}

// A background re-run of the current search (its time is not shown).
void rerun_search_in_background(MainApp& app) {
  request_search(app, SearchRequestKind::query_changed);
  // Read after the request, so it names the search just sent and not the one before.
  app.search.background_generation = app.search.generation_sent;
}

std::vector<std::string> all_sources(const MainApp& app) { return index_sources(app.settings, app.window.mount_list); }

// Consumes one event. The chain has no final else, so an event type without a branch here compiles
// and is dropped silently.
void take_event(MainApp& app, AppHost& host, AppEvent event) {
  std::visit(
      [&](auto&& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, CopyTextEvent>) {
          host.set_clipboard_text(e.text);
        } else if constexpr (std::is_same_v<E, NoticeEvent>) {
          app.window.notice = std::move(e.text);
        } else if constexpr (std::is_same_v<E, ReportEvent>) {
          app.window.notice = e.text;
          app.window.dismissable_message = std::move(e.text);
        } else if constexpr (std::is_same_v<E, OpenPreviewEvent>) {
          open_preview_window(app, e.path, e.path, std::nullopt);
        } else if constexpr (std::is_same_v<E, OpenPreviewAsEvent>) {
          open_preview_window(app, std::move(e.path), std::move(e.name), PreviewFileFacts{e.size, e.mtime});
        } else if constexpr (std::is_same_v<E, CheckHistoryLoadedEvent>) {
          // The settings may have changed while the worker ran.
          if (e.key == index_key_text(app.settings) &&
              PathSet::normalize(e.index_path) == PathSet::normalize(index_file_path(app.settings))) {
            // A history for another key or index path is discarded; it would describe a different
            // index than the one in use.
            app.jobs.check_history = std::move(e.history);
          }
        } else if constexpr (std::is_same_v<E, MountListEvent>) {
          app.window.mount_list = std::move(e.mounts);
          // The new list is already stored at this point, so a running job delays only the search
          // for missing sources, not the list itself.
          if (app.jobs.index_job || app.jobs.check_job) return;
          std::vector<std::string> missing;
          {
            // The inner block gives the read lock back before start_indexing runs, and missing
            // holds its own copies of the paths.
            auto r = app.jobs.shared_index->try_read();
            if (!r) return;  // busy: the next list will tell
            const Settings& settings = app.settings;
            missing = filter_paths_by_live_roots(**r, all_sources(app), [&settings](std::string_view path) {
              return path_excluded_by_settings(settings, path);
            });
          }
          if (!missing.empty()) start_indexing(app, host, IndexMode::normal, std::move(missing));
        } else if constexpr (std::is_same_v<E, ExclusionsAppliedEvent>) {
          handle_exclusions_applied(app, host, e);
        } else if constexpr (std::is_same_v<E, ExclusionsComputedEvent>) {
          handle_exclusions_computed(app, host, std::move(e));
        } else if constexpr (std::is_same_v<E, FileQuestionEvent>) {
          ask_file_operation_question(app, std::move(e.title), std::move(e.text), std::move(e.answer));
        }
      },
      std::move(event));
}

}  // namespace

bool app_is_idle(const MainApp& app) {
  return !app.settings.indexing_paused && !app.jobs.index_job && !app.jobs.check_job && loader_answered(app.channels) &&
         !app.demo_mode && !app.window.exclusion_update_running && !app.window.pending_exclusion_update;
}

void remember_after_pause(MainApp& app, AppHost& host) {
  const TimerStep step =
      history_pause_step(app.search.search_edited, app.search.recent_open, app.search.last_search_edit, host.now());
  // Remembering clears the edit marks, so the same edit does not fire again in the next frame.
  if (step.fire) remember_current_search(app);
  ask_frame(host, step);
}

void take_app_events(MainApp& app, AppHost& host) {
  if (!app.channels.event_receiver) return;
  for (AppEvent& event : app.channels.event_receiver->drain()) take_event(app, host, std::move(event));
}

void take_loader_answer(MainApp& app, AppHost& host) {
  if (!app.channels.loader_result) return;
  std::optional<LoaderResult> answer = app.channels.loader_result->try_recv();
  if (!answer) {
    // Without this request an idle window might draw no frame, and the answer would lie unread.
    host.request_repaint_after(kLoaderRepaint);
    return;
  }
  take_loader_result(app, host, std::move(*answer));
}

void take_live_report(MainApp& app, AppHost& host) {
  (void)host;
  if (!app.channels.live_status) return;
  std::optional<LiveStopFlag> flag = app.channels.live_status->try_recv();
  if (!flag) return;
  // One start gives one report. Dropping the receiver also tells finish_change_check that no watch
  // is still starting.
  app.channels.live_status.reset();
  if (const std::uint64_t failed = failed_watch_count(app.jobs); failed != 0) {
    app.window.notice = live_unavailable_notice(failed);
  }
  if (app.settings.indexing_paused) {
    // Paused while the watch started: it ends at once.
    if (*flag) (*flag)->store(true);
    return;
  }
  // The old watch is told to stop before its flag is replaced, since afterwards this object could
  // no longer reach it. An empty new flag leaves live_stop empty, which counts as no watch
  // running.
  if (app.jobs.live_stop) app.jobs.live_stop->store(true);
  app.jobs.live_stop = std::move(*flag);
}

void take_search_results(MainApp& app) {
  if (!app.channels.search_worker) return;
  for (SearchResult& result : app.channels.search_worker->drain()) install_search_result(app, std::move(result));
}

void finish_change_check(MainApp& app, AppHost& host) {
  if (!app.jobs.check_job) return;
  IndexProgress& check = *app.jobs.check_job;
  if (!check.finished) {
    host.request_repaint_after(kCheckRepaint);
    return;
  }
  // The text is built before the reset below, which ends the life of the progress object that
  // check refers to.
  app.window.notice = check_outcome_text(check.save_error.get(), check.problem_count.load());
  app.jobs.check_job.reset();
  // An index job is still at work; follow_index_job starts monitoring once indexing is done.
  if (app.jobs.index_job) return;
  // A watch that runs and lost nothing goes on: it held what reached it
  // during the check and hands that over now. Starting it anew would lose
  // what reaches the old one before it is dropped and the new one before it
  // is set up. It is renewed when it lost events, when some root could not be
  // watched, and started when none runs or is starting.
  IndexWorkerShared& worker = *app.jobs.live_worker;
  // Reading and clearing in one step keeps a loss reported in between from being erased unseen.
  const bool watch_lost = worker.watch_lost.exchange(false);
  // A set live_status means a watch is starting and has not reported yet; it counts as running so
  // that it is not started twice.
  const bool running = app.jobs.live_stop || app.channels.live_status;
  if (running && !watch_lost && worker.watch_failed_count.load() == 0) return;
  stop_live_monitoring(app);  // a report still pending is dropped too
  start_live_monitoring(app, host);
}

void rerun_after_changes(MainApp& app, AppHost& host) {
  const std::uint64_t changes = app.jobs.live_worker ? app.jobs.live_worker->change_generation.load() : 0;
  const TimerStep step = refresh_after_changes_step(search_pending(app.search), changes, app.timers.seen_change_count,
                                                    app.timers.last_refresh_search, host.now());
  if (step.fire) {
    // The count read before the search is stored, not a fresh one. If it was 7 and the worker
    // reaches 8 meanwhile, the next frame sees 8 against 7 and can search again.
    app.timers.seen_change_count = changes;
    app.timers.last_refresh_search = host.now();
    rerun_search_in_background(app);
  }
  ask_frame(host, step);
}

void run_idle_work(MainApp& app, AppHost& host) {
  if (!app_is_idle(app)) return;
  const Instant now = host.now();
  if (mount_read_due(app.timers.last_mount_read, now)) {
    // Marked before the reader starts, so the next frame does not start a second one.
    app.timers.last_mount_read = now;
    start_mount_list_reader(app);
  }
  if (background_save_due(app.jobs.live_worker->dirty.load(), app.window.screenshot.has_value(),
                          app.timers.last_background_save, now)) {
    start_background_save(app, host);
  }
  if (check_scheduler_tick(app.timers.last_check_started, now)) {
    if (take_full_check_request(app.jobs)) {
      start_change_check(app, host, std::nullopt);
      // The request was already taken, so it is put back when the check did not start; otherwise
      // the full check would be lost.
      if (!app.jobs.check_job) request_full_check(app.jobs);
    } else {
      // Only without a full check request are single sources looked up by their due time; an empty
      // list starts nothing.
      std::vector<std::string> due = due_sources(app.jobs.check_history, host.unix_now(), all_sources(app));
      if (!due.empty()) start_change_check(app, host, std::move(due));
    }
  }
  // Keeps frames coming while nothing happens, so the timers above are looked at again.
  host.request_repaint_after(kIdleWake);
}

void run_deferred_indexing(MainApp& app, AppHost& host) {
  WindowState& w = app.window;
  // While anything here blocks, index_requested stays set and is tried again in a later frame.
  if (!w.index_requested || w.first_run_setup_open() || app.settings.indexing_paused || app.jobs.index_job ||
      !loader_answered(app.channels) ||
      app.jobs.save_running->load() || w.exclusion_update_running || w.pending_exclusion_update) {
    return;
  }
  w.index_requested = false;
  start_indexing(app, host, IndexMode::normal);
}

void follow_index_job(MainApp& app, AppHost& host) {
  if (!app.jobs.index_job) return;
  IndexJob& job = *app.jobs.index_job;
  if (!job.progress->finished) {
    // A whole scanned result answers at once, while the job still saves it.
    if (const std::uint64_t ready = job.results_ready ? job.results_ready->load() : 0;
        job.state == 0 && ready != job.results_seen) {
      // Each announcement is answered once: with ready at 2 and results_seen at 1 a search runs,
      // then both are 2 until the next one.
      job.results_seen = ready;
      // The progress marks move too, so the progress step just below measures from this search and
      // does not repeat it at once.
      app.timers.seen_entry_count = job.progress->count.load();
      app.timers.last_progress_search = host.now();
      rerun_search_in_background(app);
    }
    const TimerStep step =
        progress_search_step(job.state == 0, search_pending(app.search), job.progress->count.load(),
                             app.timers.seen_entry_count, app.timers.last_progress_search, host.now());
    if (step.fire) {
      app.timers.seen_entry_count = job.progress->count.load();
      app.timers.last_progress_search = host.now();
      rerun_search_in_background(app);
    }
    ask_frame(host, step);
    return;
  }

  std::uint64_t live = 0;
  {
    // The job has ended, so only a searcher or the live worker can hold the
    // lock, each briefly: waiting here is short.
    auto r = job.index->read();
    // The count is copied out and the lock released at the end of the block, before a new job or
    // watch may need the index.
    live = r->live_count();
  }
  // Everything needed from the job is gathered before the reset below, after which the job
  // reference is no longer valid.
  IndexJobEnd end = read_index_job_end(*job.progress, live, app.settings.index_memory_mb, default_index_memory_limit());
  const bool own_outcome = end.outcome_text.has_value() && !end.stopped;
  app.window.notice = index_job_outcome_text(end);
  // The slot must be empty before start_indexing, as the test after that call takes a filled slot
  // to mean that a new job began.
  app.jobs.index_job.reset();
  // A cancelled job left the index incomplete: index again.
  if (end.stopped) app.window.index_requested = true;

  if (app.window.index_requested) {
    // Cleared first so that a started job leaves no second request behind; the test below sets it
    // again if no job began.
    app.window.index_requested = false;
    start_indexing(app, host, IndexMode::normal);
    // Refused for now (an exclusion update waits): the request stays and the
    // deferred-indexing step serves it once nothing blocks it.
    if (!app.jobs.index_job) app.window.index_requested = true;
    request_search(app, SearchRequestKind::query_changed);
    // Monitoring and the full check wait for the next job's end, since the index is about to be
    // built again.
    return;
  }
  IndexWorkerShared& worker = *app.jobs.live_worker;
  // Cleared before the new watch starts below, so that it does not begin with its changes held
  // back.
  worker.hold_live_changes = false;
  if (own_outcome) worker.dirty = true;  // a failed save: a background save retries
  request_full_check(app.jobs);
  // The scheduler starts over without a last start time; when it ticks in run_idle_work, the full
  // check requested above goes ahead of any due sources.
  app.timers.last_check_started.reset();
  start_live_monitoring(app, host);
  request_search(app, SearchRequestKind::query_changed);
}

// The order decides what a step sees. A check that ends in finish_change_check can free the idle
// work in the same frame, while an index job that ends in follow_index_job is noticed by the idle
// work and deferred indexing only in the next one. The exclusion update comes last and sees the
// job slots as the other steps left them.
void handle_worker_events(MainApp& app, AppHost& host) {
  app.threads.reap();
  remember_after_pause(app, host);
  take_app_events(app, host);
  take_loader_answer(app, host);
  take_live_report(app, host);
  take_search_results(app);
  finish_change_check(app, host);
  rerun_after_changes(app, host);
  run_idle_work(app, host);
  run_deferred_indexing(app, host);
  follow_index_job(app, host);
  start_exclusions_update(app, host);
}

}  // namespace nv
