/*
 * Parses mount table text into two answers: a sorted list of local disk folders and a set of
 * network mount points. Both use one line walker that hands device, mount point and type to a
 * callback, which filters on the type before it unescapes the path. The network set is also kept
 * in a process-wide cache, with a handle per thread in front of it. That cache gets its table
 * reader and clock from outside, so it opens no file itself.
 */
#include "core/scan/mounts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "core/base/text.h"

namespace nv {
namespace {

constexpr std::array<std::string_view, 22> kLocalTypes = {
    "xfs",  "zfs",  "hfs",     "ufs",   "jfs",   "udf",     "ext2",    "ext3",    "ext4",     "f2fs",     "vfat",
    "ntfs", "apfs", "btrfs",   "exfat", "ntfs3", "nilfs2",  "fuseblk", "hfsplus", "iso9660", "bcachefs", "reiserfs"};

// Entries must be lower case, because the type is lower-cased before it is compared with them.
constexpr std::array<std::string_view, 15> kNetworkTypes = {
    "9p",    "nfs",   "nfs4",  "cifs",   "smb3",   "ceph",      "smbfs",  "afpfs",
    "davfs", "ncpfs", "sshfs", "webdav", "lustre", "glusterfs", "macfuse"};

// Calls f(device, mount point, type) for every line with at least three fields.
template <class F>
void for_each_mount_line(std::string_view table, F&& f) {
  while (!table.empty()) {
    size_t nl = table.find('\n');
    std::string_view line = table.substr(0, nl);
    // npos is handled apart because npos + 1 wraps to 0, which would hand the last line back
    // forever.
    table = nl == std::string_view::npos ? std::string_view{} : table.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::array<std::string_view, 3> fields;
    size_t n = 0;
    size_t i = 0;
    while (n < 3) {
      while (i < line.size() && is_ascii_space(line[i])) ++i;
      // The line ran out before its third field, so n stays below 3 and the callback is not
      // called.
      if (i == line.size()) break;
      size_t start = i;
      while (i < line.size() && !is_ascii_space(line[i])) ++i;
      // The fields are views into the table text; a callback must copy what it wants to keep.
      fields[n++] = line.substr(start, i - start);
    }
    if (n == 3) f(fields[0], fields[1], fields[2]);
  }
}

bool is_existing_folder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string unescape_mount_point(std::string_view field) {
  // In this order, so "\134" followed by "040" stays a backslash and "040".
  std::string s = replace_all(field, "\\040", " ");
  s = replace_all(s, "\\011", "\t");
  s = replace_all(s, "\\012", "\n");
  return replace_all(s, "\\134", "\\");
}

bool is_local_disk_fs_type(std::string_view type) {
  return std::find(kLocalTypes.begin(), kLocalTypes.end(), type) != kLocalTypes.end();
}

bool is_network_fs_type(std::string_view type) {
  const std::string lower = to_ascii_lower(type);
  if (std::find(kNetworkTypes.begin(), kNetworkTypes.end(), lower) != kNetworkTypes.end()) return true;
  return lower.starts_with("fuse.sshfs") || lower.starts_with("fuse.rclone");
}

std::vector<std::string> local_mount_points_in(std::string_view table) {
  std::vector<std::string> points;
  for_each_mount_line(table, [&](std::string_view, std::string_view mount, std::string_view type) {
    if (!is_local_disk_fs_type(type)) return;
    std::string point = unescape_mount_point(mount);
    if (point.starts_with('/')) points.push_back(std::move(point));
  });
  // Sorting comes first because unique() only drops equal neighbours; the existence test comes
  // last so that each path is looked up once.
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  std::erase_if(points, [](const std::string& p) { return !is_existing_folder(p); });
  return points;
}

std::vector<std::string> local_mount_points() {
  return local_mount_points_in(read_proc_text("/proc/mounts").value_or(std::string()));
}

// The loop drops a slash that follows a slash, then the tail loses its last one: "//mnt//a/"
// becomes "/mnt/a/", then "/mnt/a". Dots and links are not resolved, so "/mnt/./a" stays a
// different path.
std::string PathSet::normalize(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

void PathSet::insert(std::string_view path) { paths_.insert(normalize(path)); }

bool PathSet::contains(std::string_view path) const {
  // Spares building a normalized copy of the path when there is nothing to compare it with.
  if (paths_.empty()) return false;
  return paths_.contains(normalize(path));
}

PathSet network_mount_points_in(std::string_view table) {
  PathSet set;
  for_each_mount_line(table, [&](std::string_view, std::string_view mount, std::string_view type) {
    // Unlike the local list, nothing is looked up on disk here: a stat on a network mount can
    // block while its server does not answer.
    if (is_network_fs_type(type)) set.insert(unescape_mount_point(mount));
  });
  return set;
}

NetworkMountCache::NetworkMountCache(ReadTable read_table, Clock now)
    : read_table_(std::move(read_table)), now_(std::move(now)) {}

NetworkMounts NetworkMountCache::get() {
  std::lock_guard lk(mu_);
  const auto now = now_();
  // An empty filled_at_ marks the first call, which has to read the table whatever the clock says.
  if (filled_at_ && now - *filled_at_ < std::chrono::seconds(60)) return set_;
  // A table that cannot be read is cached as an empty set and is not tried again until the 60
  // seconds are over.
  set_ = std::make_shared<const PathSet>(network_mount_points_in(read_table_().value_or(std::string())));
  filled_at_ = now;
  return set_;
}

NetworkMounts network_mount_points() {
  static NetworkMountCache cache([] { return read_proc_text("/proc/self/mounts"); },
                                 [] { return std::chrono::steady_clock::now(); });
  // Every listing asks; a scan lists hundreds of thousands of folders from
  // eight threads. Each thread keeps the set it got for one second, so the
  // shared mutex is taken about once per second per thread instead of once
  // per folder; the answer stays at most 61 seconds old.
  thread_local NetworkMounts mine;
  thread_local std::chrono::steady_clock::time_point fetched{};
  const auto now = std::chrono::steady_clock::now();
  // The null test covers a thread's first call, so the initial value of fetched does not matter.
  if (!mine || now - fetched >= std::chrono::seconds(1)) {
    mine = cache.get();
    fetched = now;
  }
  return mine;
}

std::optional<std::string> read_proc_text(const char* path) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buf[16384];
  while (true) {
    // A read may return less than the buffer holds, so only a result of 0 ends the text.
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // A signal arrived before any data was read; the same read is tried again.
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

}  // namespace nv
