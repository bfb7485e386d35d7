#pragma once
// InotifyWatcher: FolderWatcher (folder_watcher.h) over Linux inotify, one
// watch per folder.
//
// How a tree is watched: the root is opened (following a link the user named
// as the root, as the scan does), its device noted and its watch added; then
// every folder below is opened without following links, left out when it
// lies on another device (another file system or a mount inside the tree),
// when the filter keeps it out, or when its watch turns out to be one the
// table already holds (a bind mount showing the tree again: walking it would
// never end). A folder's watch is added before it is listed, so a child
// created meanwhile is either listed or reported.
//
// What the reader does with the kernel's records (WatchTable keeps the map
// from watch to folder):
//  - every record with a name becomes that entry's path in a WatchEvent (one
//    event per read); records without a name (the folder's own attributes,
//    deletion or move) are also reported to the parent with the name, except
//    for roots, whose parent is not indexed;
//  - a folder created or moved in from outside is walked and watched before
//    its event is sent, so whoever lists it after the event misses nothing;
//  - a folder moved within the watched trees (IN_MOVED_FROM and IN_MOVED_TO
//    with one cookie) keeps its watches: the table relinks it under its new
//    name, and later events report the new path;
//  - an IN_MOVED_FROM left without its IN_MOVED_TO for 100 ms (the folder
//    left the watched trees) drops that folder's watches;
//  - IN_IGNORED (a folder gone, its file system unmounted) takes the watch and
//    any below it out of the table;
//  - IN_Q_OVERFLOW becomes a WatchEvent with `rescan` set.
// Running out of watches while watching a new folder, or a failed read of the
// descriptor, sends a WatchError (the reader ends after a failed read).
//
// Threads: the reader thread runs from create until the watcher is dropped;
// it polls the inotify descriptor and an eventfd that wakes it for shutdown
// and for injected records. watch_tree runs on its caller's thread. The table
// and the pending moves sit behind one mutex, held per folder, never while
// waiting or sending.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/base/result.h"
#include "core/live/folder_watcher.h"

namespace nv {

// How watches are added: inotify_add_watch(2) unless a test fails chosen ones
// (-1 with errno set, as the system call does).
using AddWatchCall = std::function<int(int inotify_fd, const std::string& path, std::uint32_t mask)>;

struct InotifyOptions {
  AddWatchCall add_watch;  // empty: the system call
};

class InotifyWatcher final : public FolderWatcher {
 public:
  // The watcher and its reader thread; the error when inotify, the eventfd or
  // the thread cannot be had (no watcher is left behind).
  static Result<std::unique_ptr<InotifyWatcher>> create(std::shared_ptr<WatchChannel> out, WatchFolderFilter filter,
                                                         InotifyOptions options = {});
  ~InotifyWatcher() override;
  InotifyWatcher(const InotifyWatcher&) = delete;
  InotifyWatcher& operator=(const InotifyWatcher&) = delete;

  Result<WatchTreeReport> watch_tree(const std::string& root, const std::function<bool()>& stopping) override;

  // Watches held now.
  std::size_t watch_count() const;

  // Test hook: the reader takes `records` (struct inotify_event records, as
  // read(2) gives them) as if the kernel had sent them, after what it has
  // read already. This is how tests make the kernel's queue overflow.
  void inject_records_for_test(std::string records);

  struct State;

 private:
  explicit InotifyWatcher(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};

// The factory live monitoring uses in the program.
WatcherFactory inotify_watcher_factory(InotifyOptions options = {});

// One inotify record (header and name padded as the kernel pads it), for
// tests that inject records.
std::string inotify_record(int wd, std::uint32_t mask, std::uint32_t cookie = 0, std::string_view name = {});

}  // namespace nv
