#include "ui/indexing/index_jobs.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/index/entry_walks.h"
#include "core/index/index_side_files.h"
#include "core/index/save_job.h"
#include "core/jobs/index_thread.h"
#include "core/live/check_history.h"
#include "core/scan/mounts.h"
#include "core/settings/index_key.h"
#include "core/settings/index_sources.h"
#include "ui/i18n/tr.h"
#include "ui/indexing/live_start.h"
#include "ui/state/main_app.h"
#include "ui/state/request_search.h"

namespace nv {

namespace {

// Live entries of an index, read without waiting; none while a writer holds
// or awaits the lock.
std::optional<std::uint64_t> try_live_count(const SharedIndex& index) {
  if (!index) return 0;
  if (auto r = index->try_read()) return (**r).live_count();
  return std::nullopt;
}

}  // namespace

bool start_app_worker(WorkerThreads& threads, std::function<void()> body) {
  if (threads.start(std::move(body))) return true;
  std::fprintf(stderr, "Could not start a worker thread\n");
  return false;
}

std::string thread_refused_notice() { return std::string(tr("Could not start a background task; try again in a moment")); }

bool index_job_starts_fresh(IndexMode mode, const Settings& settings, std::string_view stored_key) {
  // A key the saved-index loader accepts (index_key_matches, which also knows
  // the older key form) is the same index: keep filling it.
  return mode == IndexMode::rebuild || !index_key_matches(settings, stored_key);
}

void start_indexing(MainApp& app, AppHost& host, IndexMode mode, std::optional<std::vector<std::string>> sources) {
  WindowState& w = app.window;
  if (app.jobs.index_job || w.exclusion_update_running || w.pending_exclusion_update) return;
  if (app.settings.indexing_paused || w.first_run_setup_open() || !loader_answered(app.channels) ||
      app.jobs.save_running->load()) {
    w.index_requested = true;
    return;
  }

  // A scan and a change check never run together; a pending watch report is
  // dropped (indexing restarts live monitoring when it ends).
  if (app.jobs.check_job) app.jobs.check_job->stop = true;
  app.jobs.check_job.reset();
  app.channels.live_status.reset();

  auto progress = new_index_progress();
  progress->paused = app.jobs.live_worker->progress->paused;

  const bool fresh = index_job_starts_fresh(mode, app.settings, read_index_key(index_file_path(app.settings)));
  // An empty index filled with a few sources would lose every other one (and
  // its save would vouch for them): a fresh index takes every source.
  if (fresh) sources.reset();
  const bool partial = sources.has_value();
  SharedIndex index = fresh ? make_shared_index() : app.jobs.shared_index;

  // Live changes wait until the job ends.
  app.jobs.live_worker->hold_live_changes = true;
  stop_live_monitoring(app);

  IndexBuildInputs in;
  in.handles = index_job_handles(app);
  in.handles.index = index;
  in.sources = std::move(sources);
  in.drives = w.mount_list;
  in.settings = clone_settings(app.settings);
  in.progress = progress;
  in.fresh = fresh;
  in.partial = partial;
  IndexJob started{progress, index, 0};
  in.results_ready = started.results_ready;
  if (!start_app_worker(app.threads, [in = std::move(in)]() mutable { index_build_thread(std::move(in)); })) {
    // Nothing was replaced yet: the window keeps its index and rows, and the
    // watch that was stopped for the job starts again.
    app.jobs.live_worker->hold_live_changes = false;
    w.notice = thread_refused_notice();
    start_live_monitoring(app, host);
    return;
  }

  if (fresh) {
    // Searches from now on run against the index the job fills.
    app.jobs.shared_index = index;
    app.results.result_rows = std::make_shared<const std::vector<EntryId>>();
    app.results.member_rows.clear();
    app.results.row_cache.clear();
    app.results.selection = {};
    app.results.current_row.reset();
    app.results.anchor_row.reset();
  }
  app.timers.index_job_started = host.now();
  app.timers.job_start_count = try_live_count(index).value_or(app.timers.seen_entry_count);
  // Without this hand-over the live workers keep the old handle until live
  // monitoring starts again at the end of the job; they apply nothing meanwhile.
  start_app_worker(app.threads, [worker = app.jobs.live_worker, index] { publish_index_thread(worker, index); });

  w.notice = std::string(tr("Indexing in the background"));
  app.jobs.index_job = std::move(started);
  request_search(app, SearchRequestKind::query_changed);
}

namespace {

// The journal side file as the job starts: loaded for this index and key; a
// fresh index has no volume positions yet. (No source of this platform has a
// change journal, so there is nothing further to ask the volumes.)
void load_journal_for_job(const SharedJournalState& journal, const std::string& path, const std::string& key,
                          bool fresh) {
  if (!journal) return;
  auto state = journal->lock();
  load_source_journal(*state, path, key);
  if (fresh) {
    state->loaded.clear();
    state->current.clear();
  }
}

// A job that adds sources to the saved index first records the roots it holds
// already: without index.sources the loader could not tell at the next start
// that the index covers them.
void write_missing_sources_file(const IndexBuildInputs& in) {
  const std::string& path = in.handles.index_path;
  std::error_code ec;
  if (std::filesystem::exists(index_sources_path(path), ec)) return;
  std::vector<std::string> roots;
  {
    auto r = in.handles.index->read();
    roots = collect_live_names(*r, r->roots());
  }
  if (Result<void> written = write_sources_file(path, in.handles.key_text, roots); !written) {
    in.progress->save_error.set(written.error().message());
  }
}

}  // namespace

void index_build_thread(IndexBuildInputs in) {
  const std::int64_t start = unix_time_now();
  const IndexJobHandles& h = in.handles;
  std::lock_guard save_guard(*h.save_lock);
  const std::string& path = h.index_path;
  const std::string& key = h.key_text;
  load_journal_for_job(h.journal, path, key, in.fresh);
  if (in.partial) write_missing_sources_file(in);

  ScanJob job = make_index_scan_job(in.settings, in.drives, h.index, in.progress, h.journal);
  if (in.sources) job.sources = std::move(*in.sources);
  // The window answers searches from what was scanned while it is saved:
  // every save of the scan and the final save come after a whole result.
  auto results_ready = [counter = in.results_ready, repaint = h.events.repaint()] {
    if (counter) counter->fetch_add(1);
    if (repaint) repaint();
  };
  if (job.storage.save) {
    job.storage.save = [save = std::move(job.storage.save), results_ready](const IndexStore& store,
                                                                          std::span<const std::string> covered) {
      results_ready();
      return save(store, covered);
    };
  }
  const std::vector<std::string> job_sources = job.sources;
  auto record_checks = [&](const std::vector<std::string>& completed) {
    CheckHistory history = load_check_history(path, key);
    record_finished_check(history, job_sources, completed, start, unix_time_now());
    if (Result<void> saved = save_check_history(history, path, key); !saved) {
      h.events.notice(tr_format("Could not save check history: {e}", {{"e", saved.error().message()}}));
    }
    h.events.send(CheckHistoryLoadedEvent{key, path, std::move(history)});
  };
  IndexThreadHooks hooks = make_index_thread_hooks(in.settings, h.index, in.progress, h.journal, record_checks);
  hooks.scan_ended = results_ready;
  // The final save reports into a record of its own: the job's `finished`
  // must come only after the snapshot and the check history are written too.
  // It pauses with the job.
  hooks.save_index_job = [&]() -> Result<void> {
    IndexProgress save;
    save.paused = in.progress->paused;
    return save_index_job(h.index, path, key, save, journal_step(h.journal ? h.journal : new_journal_state()));
  };
  index_load_thread(job, hooks);
  if (h.events.repaint()) h.events.repaint()();
}

void publish_index_thread(std::shared_ptr<IndexWorkerShared> worker, SharedIndex index) {
  worker->index.set(std::move(index));
}

void save_index_thread(BackgroundSaveInputs in) {
  const IndexJobHandles& h = in.handles;
  std::lock_guard save_guard(*h.save_lock);
  Result<void> saved = save_index_job(h.index, h.index_path, h.key_text, *in.progress, journal_step(h.journal));
  if (!saved) {
    h.worker->dirty = true;
    h.events.notice(tr_format("Saving failed: {e}", {{"e", saved.error().message()}}));
  }
  in.save_running->store(false);
}

void start_background_save(MainApp& app, AppHost& host) {
  if (app.jobs.save_running->exchange(true)) return;
  app.jobs.live_worker->dirty = false;
  app.timers.last_background_save = host.now();
  app.jobs.save_job = new_index_progress();
  app.jobs.save_job->paused = app.jobs.live_worker->progress->paused;
  BackgroundSaveInputs in;
  in.handles = index_job_handles(app);
  in.progress = app.jobs.save_job;
  in.save_running = app.jobs.save_running;
  if (!start_app_worker(app.threads, [in = std::move(in)]() mutable { save_index_thread(std::move(in)); })) {
    app.jobs.live_worker->dirty = true;
    app.jobs.save_running->store(false);
  }
}

void mount_list_thread(EventSender events) { events.send(MountListEvent{local_mount_points()}); }

void start_mount_list_reader(MainApp& app) {
  start_app_worker(app.threads, [events = app.channels.event_sender] { mount_list_thread(events); });
}

}  // namespace nv
