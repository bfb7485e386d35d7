/*
 * Copies the path and key of the current settings and shares the window's handles; start_indexing
 * then puts the index its job fills in place of the window's.
 */
#include "ui/indexing/index_job_handles.h"

#include "core/settings/index_key.h"
#include "core/settings/index_sources.h"
#include "ui/state/main_app.h"

namespace nv {

IndexJobHandles index_job_handles(const MainApp& app) {
  IndexJobHandles h;
  h.index_path = index_file_path(app.settings);
  h.key_text = index_key_text(app.settings);
  h.index = app.jobs.shared_index;
  h.journal = app.jobs.journal_state;
  h.worker = app.jobs.live_worker;
  h.save_lock = app.jobs.save_lock;
  h.events = app.channels.event_sender;
  return h;
}

}  // namespace nv
