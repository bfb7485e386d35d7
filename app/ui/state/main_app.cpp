#include "ui/state/main_app.h"

namespace nv {

namespace {

void raise_stop(const std::shared_ptr<IndexProgress>& p) {
  if (p) p->stop = true;
}

}  // namespace

MainApp::~MainApp() {
  // Workers still running stop at their next check; `threads` then joins them.
  if (jobs.live_worker) raise_stop(jobs.live_worker->progress);
  if (jobs.index_job) raise_stop(jobs.index_job->progress);
  raise_stop(jobs.check_job);
  raise_stop(jobs.save_job);
  raise_stop(jobs.loader_progress);
  if (jobs.live_stop) jobs.live_stop->store(true);
  // A watch whose start report was not taken yet ends too (ui/indexing/live_start.h).
  channels.live_status.reset();
  // An exclusions update saves nothing once ended early; the saved index and
  // its snapshot then stay as they were and the next start reconciles.
  if (jobs.exclusion_job) jobs.exclusion_job->end_scan = true;
  // A paused job would sleep until its pause ends: wake it to see the stop.
  if (jobs.live_worker && jobs.live_worker->progress) jobs.live_worker->progress->paused->store(false);
  // A bulk file operation waiting on the user ends as cancelled.
  file_ops.stop_all();
  threads.join_all();
}

bool app_dark_mode(const MainApp& app) { return effective_dark_mode(app.settings, app.overrides); }

}  // namespace nv
