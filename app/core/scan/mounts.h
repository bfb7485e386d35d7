#pragma once
// What the machine's mount table says: the mounted local disks worth indexing,
// and the mount points of network file systems, which no walk enters.
//
// Reads /proc/mounts and /proc/self/mounts. Nothing here fails: a table that
// cannot be read gives an empty answer. Any thread.
//
// network_mount_points() is asked from many scan and check threads at once, so
// its answer is cached process-wide for 60 s behind one mutex; a refill runs
// under that mutex, and callers arriving meanwhile wait and share its set. The
// set itself is immutable: a refill replaces the handle, never a set a reader
// holds.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace nv {

// A mount point as the kernel writes it, with "\040" (space), "\011" (tab),
// "\012" (new line) and "\134" (backslash) turned back, replaced in that order.
std::string unescape_mount_point(std::string_view field);

// Local disk file-system types, compared exactly (ext4 yes, EXT4 no).
bool is_local_disk_fs_type(std::string_view type);

// Network file-system types, compared after ASCII lower-casing: nfs, nfs4,
// cifs, smb3, sshfs, 9p, ... exactly, or anything beginning with fuse.sshfs or
// fuse.rclone. Plain "fuse" is not one.
bool is_network_fs_type(std::string_view type);

// The mount points of local disks in a mount table text: absolute, sorted by
// bytes, without duplicates, each an existing folder (symbolic links followed).
std::vector<std::string> local_mount_points_in(std::string_view table);

// local_mount_points_in() of /proc/mounts (none when it cannot be read).
std::vector<std::string> local_mount_points();

// A set of paths compared component by component: "/mnt/a", "/mnt/a/" and
// "//mnt//a" are one path.
class PathSet {
 public:
  void insert(std::string_view path);
  bool contains(std::string_view path) const;
  bool empty() const { return paths_.empty(); }
  std::size_t size() const { return paths_.size(); }

  // The path with repeated "/" collapsed and trailing "/" removed ("/" stays).
  static std::string normalize(std::string_view path);

 private:
  std::unordered_set<std::string> paths_;
};

using NetworkMounts = std::shared_ptr<const PathSet>;

// The network mount points of a mount table text.
PathSet network_mount_points_in(std::string_view table);

// A cache of the network mount points that reads its table at most once per
// 60 whole seconds. The process-wide one reads /proc/self/mounts; tests make
// their own with a table and a clock of their choosing.
class NetworkMountCache {
 public:
  using ReadTable = std::function<std::optional<std::string>()>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  NetworkMountCache(ReadTable read_table, Clock now);

  NetworkMounts get();

 private:
  std::mutex mu_;
  ReadTable read_table_;
  Clock now_;
  std::optional<std::chrono::steady_clock::time_point> filled_at_;
  NetworkMounts set_;
};

// The process-wide cache's set: at most 61 seconds old (each thread keeps the
// set it was handed for a second before it asks the cache again).
NetworkMounts network_mount_points();

// Reads a whole text file such as /proc/mounts (whose size stat does not
// tell); nothing when it cannot be opened or read.
std::optional<std::string> read_proc_text(const char* path);

}  // namespace nv
