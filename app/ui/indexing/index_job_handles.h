#pragma once
// What every job on the index is handed by the window: where the index lives
// and under which key, the shared handles it works on and the way back to the
// window. Built in one place (index_job_handles), so a job cannot take its
// index from one place and its save lock from another.
//
// Copies and shared handles only: a job never sees the application object.
// Built on the GUI thread; the copies go to the job's thread.

#include <memory>
#include <mutex>
#include <string>

#include "core/index/job_state.h"
#include "core/index/shared_index.h"
#include "core/live/journal_state.h"
#include "ui/state/app_event.h"

namespace nv {

struct MainApp;

struct IndexJobHandles {
  std::string index_path;                     // index_file_path of the settings
  std::string key_text;                       // index_key_text of the settings
  SharedIndex index;                          // the window's index (a fresh build replaces it)
  SharedJournalState journal;
  std::shared_ptr<IndexWorkerShared> worker;  // the live-update workers' state
  std::shared_ptr<std::mutex> save_lock;      // held by every writer of index.bin
  EventSender events;
};

// The handles of the window's current settings and index.
IndexJobHandles index_job_handles(const MainApp& app);

}  // namespace nv
