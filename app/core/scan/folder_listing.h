#pragma once
// Reading one folder of the local file system, one level deep: the only place
// that reads a folder's contents from disk. The scan, the scan benchmark, the
// exclusion applier and the change applier all list through it, so they agree
// on what is left out (hidden names, exclusion rules), what a child's size and
// time are, and whether a walk may enter it.
//
// Threads: any number at once. Shares only the matcher (read), the progress
// flags (read) and the cached network mount set (mounts.h). Holds the folder
// open only while it runs; takes no index lock and never touches the index.
//
// Outcomes:
//  - the rows, in the order the file system gives them (an excluded folder:
//    none, even when it does not exist);
//  - "cancelled" when stop is raised before or during the listing (no rows);
//  - the I/O error of opening the folder, reading an entry, or reading an
//    entry's kind, unchanged; callers tell a denied permission by its kind.
// An entry whose metadata cannot be read is still listed (size 0, time
// missing). end_scan only ends a pause wait here: a listing under way when
// "Stop indexing" is pressed runs to its end.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/index/entry_record.h"
#include "core/index/job_state.h"
#include "core/scan/mounts.h"

namespace nv {

class ExclusionMatcher;

struct ListedChild {
  std::string name;                    // as read, invalid UTF-8 replaced by U+FFFD
  std::uint64_t size = 0;              // the child itself (a link's own size); 0 for a folder
  std::int64_t mtime = kMissingTime;   // whole seconds, truncated toward zero
  std::uint8_t is_folder = 0;
  std::uint8_t descend = 0;            // a folder, not a symbolic link, not a network mount point
  // The name's bytes on disk when they are not valid UTF-8 (empty otherwise):
  // a walk enters such a folder by its real name, which `name` no longer is.
  std::string disk_name;

  bool operator==(const ListedChild&) const = default;
};

// The name to join onto the folder's on-disk path to reach the child.
inline std::string_view on_disk_name(const ListedChild& c) { return c.disk_name.empty() ? c.name : c.disk_name; }

// `path` is the folder's path as bytes on disk (a walk joins on_disk_name()
// of the rows it descends into); the rules see it as UTF-8 with invalid bytes
// replaced.
//
// Where a listing learns the network mount points; the process-wide cache
// unless a test hands in its own.
using NetworkMountsSource = NetworkMounts (*)();

Result<std::vector<ListedChild>> list_folder(std::string_view path, const ExclusionMatcher& matcher,
                                             const IndexProgress& progress,
                                             NetworkMountsSource network = &network_mount_points);

// The same listing of a folder its caller has opened already (read-only, as
// a folder): `fd` is taken over and closed whatever happens; a negative `fd`
// opens `path` as list_folder does. `path` names the folder for the rules,
// the mount test and the error texts.
Result<std::vector<ListedChild>> list_open_folder(int fd, std::string_view path, const ExclusionMatcher& matcher,
                                                  const IndexProgress& progress,
                                                  NetworkMountsSource network = &network_mount_points);

// The listing as a seam: the scan and the benchmark call list_folder through
// it, and tests hand in listers that fail on chosen folders.
using FolderLister = std::function<Result<std::vector<ListedChild>>(
    std::string_view path, const ExclusionMatcher& matcher, const IndexProgress& progress)>;

// Whether the file tests of the matcher look at the file's path (some rule is
// a path rule, or folder rules exist, whose test needs the parent); when they
// do not, files are tested with an empty path and no path is built.
bool file_tests_need_path(const ExclusionMatcher& matcher);

}  // namespace nv
