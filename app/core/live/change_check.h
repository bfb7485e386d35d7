#pragma once
// The change check: compares whole sources with the disk (and, through a
// seam, with their servers) independently of live monitoring. A local source
// is walked folder by folder through the index: a folder whose modification
// time equals the stored one is only descended into, never listed; a folder
// whose time changed is listed again with rescan_folder (change_applier.h).
// Everything found in all sources is applied in one write-locked step, then
// the index (or, when nothing changed, only index.journal) is saved and the
// check history recorded in index.checks and sent to the window.
//
// It runs on demand (View > Refresh, F5), after the saved index was loaded,
// when live monitoring lost events, and whenever the window's scheduler finds
// sources due (check_history.h). The window decides whether a check may start
// (see start_change_check in ui/app) and runs change_check_thread on a thread
// of its own.
//
// Locks, in this order, never the other way round, each for the whole run: the
// check lock (one check at a time), the save lock (no other save of index.bin
// meanwhile; the exclusions update takes it before update_lock too),
// update_lock of IndexWorkerShared (live monitoring and the re-listing after a
// file operation can never insert what the check inserts too); then the
// SharedIndex lock (short read locks per folder while walking, one write lock
// to apply) and the journal state's mutex (never with an index lock).
// hold_live_changes is raised by the starter and cleared here at the end.
//
// Stop (window closing, a new index build): the walk ends at its next folder;
// nothing found is applied, nothing saved, no history recorded; the thread
// still clears hold_live_changes and raises `finished`. "Stop indexing"
// (end_scan) only ends pause waits here.
//
// Progress written (the job's IndexProgress): phase 0 while walking, 4 while
// applying; source_number, source_count, current_source; current_folder
// (every 64th folder, when its mutex is free); count (folders visited); done
// (folders handled); problem_count (folders that could not be read, a source
// with one is not complete); archives_failed, archives_cut; completed_sources;
// index_changed; save_error (the outcome text); finished.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/index/job_state.h"
#include "core/index/shared_index.h"
#include "core/live/change_applier.h"
#include "core/live/check_history.h"
#include "core/live/journal_state.h"
#include "core/rules/exclusion_matcher.h"
#include "core/scan/scan_job.h"

namespace nv {

// Lists the given servers into the index again; gives the change count.
using RefreshServersFn = std::function<std::uint64_t(const SharedIndex& index, IndexProgress& progress,
                                                     const ExclusionMatcher& matcher,
                                                     std::span<const std::string> servers,
                                                     const ServerListLimits& limits)>;

// What the window hands the check thread.
struct ChangeCheckTask {
  // The window's CheckHistoryLoaded: the updated history for this index.
  std::function<void(CheckHistory history, std::string index_path, std::string key)> send_history;
  std::function<void()> request_repaint;
  ExclusionMatcher matcher;
  std::vector<std::string> sources;  // local paths and server path texts
  std::string index_path;
  std::string key;
  std::shared_ptr<std::mutex> check_lock;
  SharedIndex index;
  std::shared_ptr<IndexProgress> progress;       // this check's, shared with the window
  SharedJournalState journal;
  std::shared_ptr<IndexWorkerShared> worker;
  std::shared_ptr<std::atomic<bool>> save_flag;  // set while an index save runs
  std::shared_ptr<std::mutex> save_lock;         // held by every writer of index.bin
  std::shared_ptr<IndexProgress> save_progress;  // the save's, shared with the window
  CheckHistory history;                          // a copy of the window's
  ChangeSeams seams;
  RefreshServersFn refresh_servers;              // empty: servers are not listed
  std::function<std::int64_t()> unix_now;        // empty: the system clock
};

// (server path texts, local paths), each in the given order.
std::pair<std::vector<std::string>, std::vector<std::string>> split_server_sources(
    std::span<const std::string> sources);

// The live child folders of an index folder that a check may enter, with
// their paths (the folder path joined with the stored name): not network
// mount points (leaves for a check). A stored name holding U+FFFD may stand
// for bytes that are not UTF-8: the walk finds such a child's bytes in its
// folder's listing before it enters it (a child it cannot find there makes
// the source incomplete).
// REQUIRES: the read lock of `store`.
std::vector<FolderToVisit> live_child_folders(const IndexStore& store, EntryId folder, const std::string& path,
                                              const NetworkMounts& network_mounts);

// Walks the local sources that are live root entries of the index and
// applies what changed (see above); gives the change count. Nothing is
// applied when stop was raised.
std::uint64_t run_change_check(const SharedIndex& index, IndexProgress& progress, const ExclusionMatcher& matcher,
                               std::span<const std::string> sources, const ChangeSeams& seams = {});

// The thread body; consumes the task.
void change_check_thread(ChangeCheckTask task);

}  // namespace nv
