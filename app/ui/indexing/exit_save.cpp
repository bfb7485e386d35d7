/*
 * Winds the program down in two stages. While the window lives, the close request raises stop
 * flags and parks a lambda holding an ExitJob. That job carries copied texts and shared handles,
 * so the save can later run without MainApp. The toolkit's exit hook raises the flags again, adds
 * the loader's, and parks nothing.
 */
#include "ui/indexing/exit_save.h"

#include <cstdio>

#include "core/index/save_job.h"
#include "core/jobs/change_seams.h"
#include "core/live/live_monitor.h"
#include "core/settings/index_key.h"
#include "core/settings/index_sources.h"
#include "ui/indexing/live_start.h"
#include "ui/shell/exit_job_slot.h"
#include "ui/state/main_app.h"

namespace nv {

ExitJob make_exit_job(const MainApp& app) {
  // Filled by position, so the order must follow the members of ExitJob; index_path and key_text
  // are both strings, and swapping them would still compile.
  return ExitJob{index_file_path(app.settings),
                 index_key_text(app.settings),
                 app.jobs.save_lock,
                 app.jobs.live_worker,
                 app.jobs.shared_index,
                 app.jobs.journal_state,
                 index_roots(app.settings, app.window.mount_list),
                 change_seams(app.jobs.live_worker->own_data_folders.get())};
}

void handle_close_request(MainApp& app, AppHost& host) {
  if (!host.close_requested() || app.demo_mode) return;
  stop_live_monitoring(app);
  // Paused workers run on to their stop checks; the live worker applies
  // nothing more.
  app.jobs.live_worker->progress->paused->store(false);
  app.jobs.live_worker->hold_live_changes = true;
  if (app.jobs.check_job) app.jobs.check_job->stop = true;
  // An exclusions update ends between two folders and saves nothing.
  if (app.jobs.exclusion_job) app.jobs.exclusion_job->end_scan = true;
  app.file_ops.stop_all();
  if (app.jobs.index_job) {
    // The index build holds save_lock for its whole run, so the exit save cannot begin until this
    // job has ended.
    app.jobs.index_job->progress->stop = true;
    app.jobs.index_job->progress->paused->store(false);
  }
  ExitJobSlot::instance().put([job = make_exit_job(app)] { run_exit_save_job(job); });
}

void on_exit(MainApp& app) {
  stop_live_monitoring(app);
  if (app.jobs.index_job) app.jobs.index_job->progress->stop = true;
  if (app.jobs.check_job) app.jobs.check_job->stop = true;
  if (app.jobs.exclusion_job) app.jobs.exclusion_job->end_scan = true;
  if (app.jobs.loader_progress) app.jobs.loader_progress->stop = true;
  app.file_ops.stop_all();
}

void run_exit_save_job(const ExitJob& job) {
  std::lock_guard save_guard(*job.save_lock);
  apply_left_live_changes(*job.live_worker, job.index, job.seams, job.roots, job.index_path, job.key_text);
  // Read under the lock and after the left changes: a background save that failed has raised the
  // flag again before releasing save_lock, so its changes are saved here.
  if (!job.live_worker->dirty.exchange(false)) return;
  IndexProgress progress;
  Result<void> saved = save_index_job(job.index, job.index_path, job.key_text, progress,
                                      journal_step(job.journal ? job.journal : new_journal_state()));
  if (!saved) {
    std::fprintf(stderr, "Saving failed: %s\n", saved.error().message().c_str());
    std::fflush(stderr);
  }
}

}  // namespace nv
