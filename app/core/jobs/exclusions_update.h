#pragma once
// The exclusions update worker: after the user changed the exclusion rules
// (Preferences, "Exclude from index", or undoing an exclusion), one background
// thread installs the new rules for every index worker, brings the loaded
// index in line with them (exclusion_apply.h, full_rescan on), saves the index
// and the exclusions snapshot, and reports back to the window.
//
// At most one update runs at a time; changes made meanwhile wait in the
// window's ExclusionUpdateState (exclusions_update_state.h) and the next run
// goes from the rules the index reflects to the settings current at its start.
//
// Locks: the worker holds the process's index save lock and the worker state's
// update_lock for its whole run, so no background save or exit save writes a
// half-updated index and the live change tracking applies nothing meanwhile;
// the index itself is locked only in the short steps of exclusion_apply.h, so
// searches go on. The lock order is save lock, then update_lock.
//
// Ending early: the window keeps the job's progress record. The exit path
// raises its end_scan, which ends the run between two folders (or two listed
// children) with "Indexing stopped | ..."; nothing is saved then, so the saved
// index and its snapshot stay as they were and the next start reconciles from
// the old snapshot. The run is never paused.
//
// Neighbours are reached through the job's function objects, which the shell
// fills: the folder listing, the index save (save_index_job with the journal
// state bound), the ExclusionsApplied event and the repaint request.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/base/result.h"
#include "core/index/job_state.h"
#include "core/index/shared_index.h"
#include "core/jobs/exclusion_apply.h"
#include "core/settings/settings.h"

namespace nv {

// Saves index.bin and its side files (index path, index key text, a fresh
// progress record); success or the first I/O error.
using SaveIndexFn = std::function<Result<void>(const SharedIndex& index, const std::string& index_path,
                                               const std::string& key_text, IndexProgress& progress)>;

struct ExclusionsUpdateJob {
  Settings new_settings;  // a copy of the window's current settings
  Settings old_settings;  // the settings the index reflects (the window's exclusion base)
  std::shared_ptr<IndexWorkerShared> worker;
  std::shared_ptr<std::mutex> save_lock;  // the process's index save lock
  SharedIndex index;
  // The run's job state, made by new_exclusions_update_progress(); the window
  // keeps a handle so that the exit path can raise end_scan.
  std::shared_ptr<IndexProgress> progress;
  FolderLister lister;     // empty: list_folder()
  SaveIndexFn save_index;  // REQUIRES: set (also in demo mode, where it is not called)
  // Sends ExclusionsApplied with the outcome (none: success); a send to a
  // closed window is dropped.
  std::function<void(std::optional<std::string> outcome)> send_applied;
  std::function<void()> request_repaint;
  bool demo = false;  // --demo: the index changes in memory only; nothing is written
};

// A fresh progress record for an update under `settings`, its memory limit
// the effective limit of index_memory_mb (settings_keys.h), `default_limit`
// when the setting is automatic.
std::shared_ptr<IndexProgress> new_exclusions_update_progress(const Settings& settings, std::uint64_t default_limit);

// The worker's body; runs on the caller's thread (the shell starts it on a new
// unnamed thread and does not join it). Its result is the one ExclusionsApplied
// it sends: none when the index was brought in line and saved (or, in demo
// mode, changed in memory); otherwise the text of save_error, or the display
// text of the first save error. dirty of the worker state stays raised unless
// the outcome is none.
void exclusions_update_thread(ExclusionsUpdateJob job);

}  // namespace nv
