#pragma once
// FolderWatcher: the file-system notifications of live monitoring, as a small
// interface so that live monitoring (live_monitor.h) runs over inotify in the
// program (inotify_watcher.h) and over a fake in tests (fake_watcher.h).
//
// A watcher watches whole trees: a root and every folder below it that its
// folder filter lets in, on the root's own file system, never through a
// symbolic link, with folders created or moved in later watched as they
// appear. Everything it notices goes, in order, into the channel it was made
// with:
//  - WatchEvent: paths of entries that changed (created, removed, renamed
//    from or to, written, attributes), as bytes on disk; its `rescan` flag
//    says that notifications were lost and the trees must be examined again;
//    its `moves` say which watched folders were renamed or moved, in their
//    order among the paths, so that a path reported earlier can be followed
//    to where its folder is now; its `appeared` name the folders that were
//    made or moved in, which are listed themselves as well as their parent;
//  - WatchError: the watcher can no longer tell every change (it ran out of
//    watches for a new folder, or reading notifications failed).
// The kind of a change is not reported: every consumer treats them alike.
//
// Threads: watch_tree is called by one thread (the watch supervisor) while the
// watcher's own reader sends into the channel. Dropping the watcher stops
// every watch, ends its reader and closes the channel; the receiver still
// gets what was sent before.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/channel.h"
#include "core/base/result.h"

namespace nv {

// A watched folder that was renamed or moved between watched folders: what
// was reported inside it before the move named it `from`, and it is `to` now.
// `after` counts the paths of its event that came before it.
struct WatchMove {
  std::string from;
  std::string to;
  std::size_t after = 0;

  bool operator==(const WatchMove&) const = default;
};

// A folder that appeared (made, or moved in or within the trees): the index
// may still hold an earlier folder of that name, renamed away or removed since,
// whose contents only a listing of this folder itself puts right. `after` as
// for WatchMove.
struct WatchAppeared {
  std::string path;
  std::size_t after = 0;

  bool operator==(const WatchAppeared&) const = default;
};

struct WatchEvent {
  std::vector<std::string> paths;
  bool rescan = false;
  std::vector<WatchMove> moves{};
  std::vector<WatchAppeared> appeared{};

  bool operator==(const WatchEvent&) const = default;
};

struct WatchError {
  std::string message;

  bool operator==(const WatchError&) const = default;
};

using WatchMessage = std::variant<WatchEvent, WatchError>;
using WatchChannel = Channel<WatchMessage>;

// Whether a folder below a root is watched (and walked into): `name` is its
// own name and `path` its path, both bytes on disk. Roots are not asked.
using WatchFolderFilter = std::function<bool(std::string_view name, std::string_view path)>;

// What watching one tree did.
struct WatchTreeReport {
  std::uint64_t folders = 0;  // watches added, the root's included
  std::uint64_t skipped = 0;  // folders left out: unreadable, vanished, or already watched
};

class FolderWatcher {
 public:
  virtual ~FolderWatcher() = default;

  // Watches `root` and the folders below it (see above). Folders that cannot
  // be read or vanish meanwhile are skipped. Fails, keeping none of the
  // root's watches, when the root itself cannot be watched, when the system
  // has no watch left for a folder of the tree (so a root is either watched
  // whole or not at all), or when `stopping` says so during the walk
  // ("cancelled"). `stopping` is asked now and then; empty: never.
  virtual Result<WatchTreeReport> watch_tree(const std::string& root, const std::function<bool()>& stopping) = 0;
};

// Makes a watcher that sends into `out` and watches the folders `filter`
// lets in; the error when the system refuses one.
using WatcherFactory =
    std::function<Result<std::unique_ptr<FolderWatcher>>(std::shared_ptr<WatchChannel> out, WatchFolderFilter filter)>;

}  // namespace nv
