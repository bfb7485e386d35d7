#pragma once
// Fixtures for the mount, listing and scan tests: real temporary trees with
// files of chosen sizes and times, folders, symbolic links and odd names, and
// a reading of an index as comparable rows.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <dirent.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/unprivileged_case.h"
#include "core/base/file_times.h"
#include "core/base/unicode.h"
#include "core/index/entry_names.h"
#include "core/index/index_store.h"

namespace nv::testing {

using ScanTempDir = TempDir;

inline void make_dir(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) std::abort();
}

// A file of `size` bytes (sparse), optionally with a modification time.
inline void make_file(const std::string& path, std::uint64_t size = 0,
                      std::optional<struct timespec> mtime = std::nullopt) {
  int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd < 0) std::abort();
  if (size != 0 && ::ftruncate(fd, static_cast<off_t>(size)) != 0) std::abort();
  ::close(fd);
  if (mtime) {
    struct timespec times[2] = {*mtime, *mtime};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) std::abort();
  }
}

inline void set_mtime(const std::string& path, std::int64_t sec, long nsec = 0, bool follow = true) {
  struct timespec t{static_cast<time_t>(sec), nsec};
  struct timespec times[2] = {t, t};
  if (::utimensat(AT_FDCWD, path.c_str(), times, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) std::abort();
}

inline void make_link(const std::string& target, const std::string& path) {
  if (::symlink(target.c_str(), path.c_str()) != 0) std::abort();
}

// One live entry of an index, as the tests compare it.
struct IndexRow {
  bool is_folder = false;
  std::uint64_t size = 0;
  std::int64_t mtime = 0;
  bool operator==(const IndexRow&) const = default;
};

// Every live entry by full path (a multimap: names may repeat). Read lock held
// by the caller.
inline std::multimap<std::string, IndexRow> index_rows(const IndexStore& s) {
  std::multimap<std::string, IndexRow> rows;
  for (EntryId id = 0; id < s.entry_total(); ++id) {
    const EntryRecord& r = s.record(id);
    if (!r.live()) continue;
    rows.emplace(entry_path(s, id), IndexRow{r.folder(), std::uint64_t{r.size}, std::int64_t{r.mtime}});
  }
  return rows;
}

// What a complete scan of `root` should hold: the root (its time read through
// links) and everything below it, links not followed, names as UTF-8 with
// invalid bytes replaced, folders of size 0.
inline std::multimap<std::string, IndexRow> disk_rows(const std::string& root) {
  std::multimap<std::string, IndexRow> rows;
  struct stat st;
  if (::stat(root.c_str(), &st) != 0) std::abort();
  rows.emplace(root, IndexRow{true, 0, whole_seconds(st.st_mtim)});
  std::function<void(const std::string&, const std::string&)> walk = [&](const std::string& disk, const std::string& text) {
    DIR* d = ::opendir(disk.c_str());
    if (d == nullptr) return;
    while (const dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      std::string child_disk = disk + "/" + name, child_text = text + "/" + lossy_utf8(name);
      if (::lstat(child_disk.c_str(), &st) != 0) continue;
      const bool dir = S_ISDIR(st.st_mode);
      rows.emplace(child_text, IndexRow{dir, dir ? 0 : std::uint64_t(st.st_size), whole_seconds(st.st_mtim)});
      if (dir) walk(child_disk, child_text);
    }
    ::closedir(d);
  };
  walk(root, root);
  return rows;
}

}  // namespace nv::testing
