/*
 * Starts and runs the threads that fill and save the index. A start function copies the settings
 * and shared handles into an inputs struct and moves it into a thread, whose body takes save_lock
 * before it touches the index file. The flags index_job, save_running and dirty tell later frames
 * what is under way and what is still unsaved, so a start the system refuses has to put them back.
 */
#include "ui/app/index_jobs.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/index/entry_walks.h"
#include "core/index/index_side_files.h"
#include "core/index/save_job.h"
#include "core/jobs/index_thread.h"
#include "core/scan/mounts.h"
#include "core/settings/index_key.h"
#include "core/settings/index_sources.h"
#include "ui/app/main_app.h"
#include "ui/app/request_search.h"
#include "ui/i18n/tr.h"

namespace nv {

namespace {

// Live entries of an index, read without waiting; none while a writer holds
// or awaits the lock.
std::optional<std::uint64_t> try_live_count(const SharedIndex& index) {
  // No index counts as 0 entries, which is a known answer; a busy lock gives no value, and
  // start_indexing then falls back to the last count seen.
  if (!index) return 0;
  if (auto r = index->try_read()) return (**r).live_count();
  return std::nullopt;
}

void stop_live_watch(MainApp& app) {
  // The flag is raised before the handle is let go, because afterwards there is nothing here to
  // raise it through.
  if (app.jobs.live_stop) app.jobs.live_stop->store(true);
  app.jobs.live_stop.reset();
}

}  // namespace

bool start_app_worker(MainApp& app, std::function<void()> body) {
  if (app.threads.start(std::move(body))) return true;
  std::fprintf(stderr, "Could not start a worker thread\n");
  return false;
}

void start_indexing(MainApp& app, AppHost& host, IndexMode mode, std::optional<std::vector<std::string>> sources) {
  WindowState& w = app.window;
  if (app.jobs.index_job || w.exclusion_update_running || w.pending_exclusion_update) return;
  const bool first_run_setup_open = w.setup_dialog && w.setup_dialog->first_run;
  if (app.settings.indexing_paused || first_run_setup_open || !loader_answered(app) ||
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
  // The job shares the live worker's pause flag, so one store pauses both.
  progress->paused = app.jobs.live_worker->progress->paused;

  const std::string path = index_file_path(app.settings);
  const std::string key = index_key_text(app.settings);
  // A key the saved-index loader accepts (index_key_matches, which also
  // knows the older key form) is the same index: keep filling it.
  const bool fresh = mode == IndexMode::rebuild || !index_key_matches(app.settings, read_index_key(path));
  // A source list alone does not make a job partial: {"/data"} with a key that does not fit gives
  // fresh = true and partial = false, since an empty index holds no earlier roots to record.
  const bool partial = sources.has_value() && !fresh;
  if (fresh) {
    // The old index is replaced, not emptied. Rows, caches and selection are cleared with it,
    // because an entry id of the old index would name another entry, or none, in the new one.
    app.jobs.shared_index = make_shared_index();
    app.results.result_rows = std::make_shared<const std::vector<EntryId>>();
    app.results.member_rows.clear();
    app.results.row_cache.clear();
    app.results.selection = {};
    app.results.current_row.reset();
    app.results.anchor_row.reset();
  }
  SharedIndex index = app.jobs.shared_index;

  app.timers.index_job_started = host.now();
  app.timers.job_start_count = try_live_count(index).value_or(app.timers.seen_entry_count);

  start_app_worker(app, [worker = app.jobs.live_worker, index] { publish_index_thread(worker, index); });

  // Raised before the build thread exists, so that live changes are already held when the scan
  // begins.
  app.jobs.live_worker->hold_live_changes = true;
  stop_live_watch(app);

  IndexBuildInputs in;
  in.events = app.channels.event_sender;
  // The list is moved away here, so `partial` had to be worked out above and nothing below may
  // read `sources`.
  in.sources = std::move(sources);
  in.drives = w.mount_list;
  in.settings = clone_settings(app.settings);
  in.save_lock = app.jobs.save_lock;
  in.journal = app.jobs.journal_state;
  in.index = index;
  in.progress = progress;
  in.fresh = fresh;
  in.partial = partial;
  if (!start_app_worker(app, [in = std::move(in)]() mutable { index_build_thread(std::move(in)); })) {
    // Live changes are released again, and returning here leaves index_job empty, so a later start
    // is not turned away.
    app.jobs.live_worker->hold_live_changes = false;
    return;
  }

  w.notice = std::string(tr("Indexing in the background"));
  app.jobs.index_job = IndexJob{progress, index, 0};
  request_search(app, SearchRequestKind::query_changed);
}

void index_build_thread(IndexBuildInputs in) {
  std::lock_guard save_guard(*in.save_lock);
  const std::string path = index_file_path(in.settings);
  const std::string key = index_key_text(in.settings);
  if (in.partial) {
    std::error_code ec;
    // With the error code the test does not throw; a failed look counts as "missing" and the file
    // is written.
    if (!std::filesystem::exists(index_sources_path(path), ec)) {
      // Without it the saved index would no longer vouch for the sources it
      // already holds once this job adds one more.
      std::vector<std::string> roots;
      {
        // The read lock lasts only for this block, so index writers do not wait for the file write
        // below.
        auto r = in.index->read();
        roots = collect_live_names(*r, r->roots());
      }
      if (Result<void> written = write_sources_file(path, key, roots); !written) {
        // A failed write is only recorded; the scan still goes ahead.
        in.progress->save_error.set(written.error().message());
      }
    }
  }
  ScanJob job = make_index_scan_job(in.settings, in.drives, in.index, in.progress, in.journal);
  // Given sources replace the ones the job took from the settings.
  if (in.sources) job.sources = std::move(*in.sources);
  IndexThreadHooks hooks = make_index_thread_hooks(in.settings, in.index, in.progress, in.journal, {});
  // The final save reports into a record of its own: the job's `finished`
  // must come only after the snapshot is written too. It pauses with the job.
  hooks.save_index_job = [&]() -> Result<void> {
    IndexProgress save;
    save.paused = in.progress->paused;
    // save_guard still holds save_lock while this runs, so the hook must not lock it again:
    // std::mutex is not recursive.
    return save_index_job(in.index, path, key, save, journal_step(in.journal ? in.journal : new_journal_state()));
  };
  index_load_thread(job, hooks);
  if (in.events.repaint()) in.events.repaint()();
}

void publish_index_thread(std::shared_ptr<IndexWorkerShared> worker, SharedIndex index) {
  worker->index.set(std::move(index));
}

void save_index_thread(BackgroundSaveInputs in) {
  std::lock_guard save_guard(*in.save_lock);
  Result<void> saved = save_index_job(in.index, in.index_path, in.key_text, *in.progress, journal_step(in.journal));
  if (!saved) {
    in.worker->dirty = true;
    in.events.notice(tr_format("Saving failed: {e}", {{"e", saved.error().message()}}));
  }
  // Cleared last: a frame that sees no save running also finds `dirty` raised if this one failed.
  in.save_running->store(false);
}

void start_background_save(MainApp& app, AppHost& host) {
  // The exchange tests and sets in one step; an old value of true means another save is still
  // running.
  if (app.jobs.save_running->exchange(true)) return;
  // Lowered before the save starts, so a change that raises it during the save stays marked for
  // the next one. Lowering it afterwards would lose that mark.
  app.jobs.live_worker->dirty = false;
  app.timers.last_background_save = host.now();
  app.jobs.save_job = new_index_progress();
  app.jobs.save_job->paused = app.jobs.live_worker->progress->paused;
  BackgroundSaveInputs in;
  in.events = app.channels.event_sender;
  in.index_path = index_file_path(app.settings);
  in.key_text = index_key_text(app.settings);
  in.save_lock = app.jobs.save_lock;
  in.index = app.jobs.shared_index;
  in.progress = app.jobs.save_job;
  in.journal = app.jobs.journal_state;
  in.worker = app.jobs.live_worker;
  in.save_running = app.jobs.save_running;
  if (!start_app_worker(app, [in = std::move(in)]() mutable { save_index_thread(std::move(in)); })) {
    app.jobs.live_worker->dirty = true;
    app.jobs.save_running->store(false);
  }
}

void mount_list_thread(EventSender events) { events.send(MountListEvent{local_mount_points()}); }

void start_mount_list_reader(MainApp& app) {
  start_app_worker(app, [events = app.channels.event_sender] { mount_list_thread(events); });
}

}  // namespace nv
