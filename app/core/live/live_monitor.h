#pragma once
// Live monitoring: file-system notifications keep the loaded index current
// within seconds. Every local index root is watched as a whole tree
// (folder_watcher.h); the thread "live-updates" collects the parent folder
// of every reported path and hands the set to the change applier at most
// every 2 s, and never while hold_live_changes is set (a scan, an exclusion
// update or a change check runs: the set keeps growing and goes afterwards).
// Lost notifications, watcher errors and hand-overs in which a folder could
// not be listed raise full_check_requested instead, and the window's
// scheduler checks every source (lost events and watcher errors also raise
// watch_lost: the window starts the watch anew after that check). Folders
// still pending when a watch ends (it is started anew after an index job, a
// change of settings or lost events, and stopped at the window's end) go to
// IndexWorkerShared::live_pending: the next watch hands them over, and the
// final save applies them.
//
// Pieces:
//  - watch_supervisor_thread: the body of the watch's thread; owns the
//    watcher until the live-monitor stop flag or the index job's stop flag is
//    raised, then drops it (which ends "live-updates").
//  - start_live_watcher: makes the watcher, watches each root (counting in
//    watch_failed_count the roots that cannot be watched), starts
//    "live-updates". Nothing runs when no root could be watched.
//  - live_event_thread: the body of "live-updates".
//  - LiveFolderSet: the pending folders and the hand-over rule, as plain data.
//
// The program's own data folders (the folder of index.bin and the settings
// folder) are neither watched nor handed over: every save would otherwise
// list them again. They are compared byte for byte on "/" boundaries, so
// "/data/idx" keeps out "/data/idx/index.bin" but not "/data/idx2" or
// "/data/IDX".
//
// Locks, in this order: update_lock (around each hand-over), then the
// worker state's index-handle and matcher mutexes one at a time (copied and
// released at once), then the SharedIndex locks inside the applier. The flags
// and counters are atomics. The JournalState mutex is taken alone, once, at
// the supervisor's start.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/base/result.h"
#include "core/index/job_state.h"
#include "core/index/shared_index.h"
#include "core/live/folder_watcher.h"
#include "core/live/change_applier.h"
#include "core/live/journal_state.h"
#include "core/rules/exclusion_matcher.h"

namespace nv {

using LiveClock = std::chrono::steady_clock;

// Hand-overs are at least this far apart.
inline constexpr auto kLiveHandOverGap = std::chrono::seconds(2);
// The longest wait for a notification: bounds how late a due hand-over
// starts once hold_live_changes clears.
inline constexpr auto kLiveReceiveLimit = std::chrono::milliseconds(500);

// The change applier (change_applier.h) as live monitoring calls it: list the
// folders again and apply what changed; the change count or an error.
using ChangedFoldersApplier =
    std::function<Result<ChangesApplied>(const SharedIndex& index, std::span<const std::string> folders,
                                         const ExclusionMatcher& matcher, IndexProgress& progress)>;

// Everything a watch is given. `own_data_paths` are the program's own data
// folders as they are spelled on disk (not lower-cased).
struct LiveMonitorInputs {
  std::vector<std::string> roots;  // local index roots
  std::string index_path;
  std::string key_text;
  SharedJournalState journal;
  std::shared_ptr<IndexWorkerShared> worker;  // index handle and matcher installed
  std::function<void()> repaint;
  std::shared_ptr<std::atomic<bool>> stop;  // the live-monitor stop flag
  std::vector<std::string> own_data_paths;
  WatcherFactory make_watcher;
  ChangedFoldersApplier apply;
  // Called once the roots are watched (not when the watch was stopped while
  // watching them) with the number of roots that could not be watched: the
  // window says so then, since watching a large tree takes a while.
  std::function<void(std::uint64_t failed)> on_watching;
};

// Runs the watch until `in.stop` or the index job's stop flag is raised
// (tested every 100 ms). Loads the journal side file first (no volume here has
// a journal, so every root is watched). Returns once the watcher is dropped
// and "live-updates" has ended.
void watch_supervisor_thread(LiveMonitorInputs in);

// The pending folders of "live-updates" and when they are due.
class LiveFolderSet {
 public:
  explicit LiveFolderSet(LiveClock::time_point start) : last_hand_over_(start) {}

  // Adds the parent folder of every path ("/x" gives "/"; "/" has none), and
  // follows the event's moves in their order: a pending folder at or below a
  // moved folder is taken to the moved folder's new place. (A folder renamed
  // and renamed back before the hand-over would otherwise be listed by its
  // old name, which finds nothing, and a file that changed inside it would
  // keep its old size in the index.) A folder that appeared is added itself:
  // when it replaced a folder of the same name (renamed away or removed
  // first), the listing of its parent takes it for the old one, and only its
  // own listing drops the old contents.
  void add(const WatchEvent& event);
  // Puts back a folder taken for a hand-over that could not run.
  void restore(std::string folder);
  // Takes over the folders an ended watch left in `worker.live_pending`.
  void take_carried(IndexWorkerShared& worker);
  // Leaves every pending folder in `worker.live_pending` for the next watch,
  // and empties the set.
  void carry(IndexWorkerShared& worker);

  bool empty() const { return folders_.empty(); }
  std::size_t size() const { return folders_.size(); }

  // Whether the set goes now: not empty, not held, and at least
  // kLiveHandOverGap since the last hand-over.
  bool due(LiveClock::time_point now, bool held) const;
  // How long a receive may wait: kLiveReceiveLimit, or less when the set is
  // due earlier (never negative).
  LiveClock::duration wait(LiveClock::time_point now, bool held) const;

  // Empties the set, notes `now` as the hand-over, and gives the folders not
  // within any of `own_folders` (normalised by own_folders_to_skip), sorted.
  std::vector<std::string> take(LiveClock::time_point now, std::span<const std::string> own_folders);

 private:
  void follow(const WatchMove& move);

  std::set<std::string> folders_;
  LiveClock::time_point last_hand_over_;
};

// The filter of the watcher: a folder is watched unless it is hidden while
// the matcher skips hidden names, the matcher excludes it, or it lies within
// one of `own_folders` (byte for byte).
WatchFolderFilter live_watch_filter(std::shared_ptr<const ExclusionMatcher> matcher,
                                    std::vector<std::string> own_folders);

// What the thread "live-updates" works with.
struct LiveEventContext {
  std::shared_ptr<IndexWorkerShared> worker;
  std::function<void()> repaint;
  std::vector<std::string> own_data_paths;
  ChangedFoldersApplier apply;
};

// One running watch: the watcher and the thread "live-updates". Dropping it
// drops the watcher (its channel closes), then waits for the thread, which
// takes what is still queued and ends without a further hand-over.
class LiveWatch {
 public:
  LiveWatch(std::unique_ptr<FolderWatcher> watcher, std::thread updates)
      : watcher_(std::move(watcher)), updates_(std::move(updates)) {}
  ~LiveWatch();
  LiveWatch(const LiveWatch&) = delete;
  LiveWatch& operator=(const LiveWatch&) = delete;

 private:
  std::unique_ptr<FolderWatcher> watcher_;
  std::thread updates_;
};

// How long the final save waits for the folders live monitoring left pending.
inline constexpr auto kLeftChangesLimit = std::chrono::seconds(5);

// Applies the folders live monitoring left pending (worker.live_pending) when
// the window closes, before the final save: with `seams`, the matcher the
// worker holds and a progress of its own that is stopped after `limit`. When
// they cannot all be applied (stopped, not listable, no index), the sources
// among `roots` that hold them lose their entries in index.checks, so the
// next start checks them. Gives the change count (note_index_change done).
std::uint64_t apply_left_live_changes(IndexWorkerShared& worker, const SharedIndex& index, const ChangeSeams& seams,
                                      std::span<const std::string> roots, const std::string& index_path,
                                      std::string_view key_text,
                                      std::chrono::milliseconds limit = kLeftChangesLimit);

// Makes the watcher and watches `roots` in order; before each root waits out
// a pause of the index job (pause_wait) and gives up when `stopping` says so
// or the job's stop flag is raised. Sets watch_failed_count to the number of
// roots that could not be watched — to all of them when no watcher can be
// made or "live-updates" cannot start. None when nothing is watched.
std::unique_ptr<LiveWatch> start_live_watcher(const LiveEventContext& ctx, std::span<const std::string> roots,
                                              const WatcherFactory& make_watcher,
                                              const std::function<bool()>& stopping);

// The body of "live-updates" (see the file comment); ends when `in` is
// closed and empty, leaving what is still pending in `worker.live_pending`.
void live_event_thread(std::shared_ptr<WatchChannel> in, LiveEventContext ctx);

}  // namespace nv
