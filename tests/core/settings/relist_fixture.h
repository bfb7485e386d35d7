#pragma once
// Fixtures for the tests of exclusion changes on a loaded index: a real
// temporary tree, a folder lister over the real file system with the rules of
// a matcher, a fresh scan of a tree into an index, and the live entries of an
// index as comparable rows.

#include <dirent.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/index/entry_names.h"
#include "core/settings/exclusion_apply.h"
#include "core/settings/exclusion_matcher.h"

namespace nv::testing {

// Creates a file with `bytes` bytes (folders on the way too) and gives it a
// fixed modification time, so sizes and times are worth comparing.
inline void make_file(const std::string& path, size_t bytes, std::int64_t mtime = 1'600'000'000) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  { std::ofstream(path, std::ios::binary) << std::string(bytes, 'x'); }
  struct timeval tv[2] = {{mtime, 0}, {mtime, 0}};
  ::utimes(path.c_str(), tv);
}

inline void make_folder(const std::string& path) { std::filesystem::create_directories(path); }

// Lists a folder of the real file system one level deep, leaving out what the
// rules exclude; fails with "cancelled" once stop is raised.
inline Result<std::vector<FolderChild>> list_real_folder(const std::string& path, const ExclusionMatcher& m,
                                                         const IndexProgress& job) {
  if (job.stop.load()) return fail(IoError::cancelled());
  std::vector<FolderChild> out;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return fail(IoError::from_errno(errno, path));
  while (const dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string child = path.ends_with('/') ? path + name : path + "/" + name;
    struct stat st {};
    if (::lstat(child.c_str(), &st) != 0) continue;
    FolderChild c;
    c.name = name;
    c.is_folder = S_ISDIR(st.st_mode);
    c.descend = c.is_folder;
    c.size = c.is_folder ? 0 : static_cast<std::uint64_t>(st.st_size);
    c.mtime = st.st_mtim.tv_sec;
    if (m.skip_hidden && name.starts_with('.')) continue;
    if (c.is_folder ? is_folder_excluded(m, name, child) : is_file_excluded(m, name, child)) continue;
    out.push_back(std::move(c));
  }
  ::closedir(dir);
  return out;
}

// A lister that counts its calls and lists the real file system.
struct CountingLister {
  std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::vector<std::string>> paths = std::make_shared<std::vector<std::string>>();
  FolderLister fn() const {
    auto c = calls;
    auto p = paths;
    return [c, p](const std::string& path, const ExclusionMatcher& m, const IndexProgress& job) {
      c->fetch_add(1);
      p->push_back(path);
      return list_real_folder(path, m, job);
    };
  }
};

// A fresh scan of `root` into `store` with the rules of `m`: a root entry named
// by the path, every folder and file the rules let in, folders with their own
// modification time.
inline void scan_tree_into(IndexStore& store, const std::string& root, const ExclusionMatcher& m) {
  struct stat st {};
  ::stat(root.c_str(), &st);
  IndexProgress job;
  EntryId top = store.insert_entry_next(root, kNoEntry, true, 0, st.st_mtim.tv_sec);
  std::vector<std::pair<EntryId, std::string>> stack{{top, root}};
  while (!stack.empty()) {
    auto [id, path] = stack.back();
    stack.pop_back();
    auto listing = list_real_folder(path, m, job);
    if (!listing) continue;
    for (const auto& c : *listing) {
      std::string child = path + "/" + c.name;
      EntryId cid = store.insert_entry_next(c.name, id, c.is_folder, c.size, c.mtime);
      if (c.descend) stack.push_back({cid, child});
    }
  }
}

inline SharedIndex scan_tree(const std::string& root, const ExclusionMatcher& m) {
  IndexStore store;
  scan_tree_into(store, root, m);
  return make_shared_index(std::move(store));
}

// One live entry as the tests compare them.
struct Row {
  std::string path;
  bool folder;
  std::uint64_t size;
  std::int64_t mtime;
  auto operator<=>(const Row&) const = default;
};

inline std::set<Row> live_rows(const IndexStore& s) {
  std::set<Row> rows;
  for (std::uint64_t i = 0; i < s.entry_total(); ++i) {
    const auto id = static_cast<EntryId>(i);
    const EntryRecord& r = s.record(id);
    if (!r.live()) continue;
    rows.insert(Row{entry_path(s, id), r.folder(), std::uint64_t{r.size}, std::int64_t{r.mtime}});
  }
  return rows;
}

inline std::set<Row> live_rows(const SharedIndex& index) {
  auto r = index->read();
  return live_rows(*r);
}

inline std::set<std::string> live_paths(const SharedIndex& index) {
  std::set<std::string> out;
  for (const auto& row : live_rows(index)) out.insert(row.path);
  return out;
}

inline std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << r.path << (r.folder ? "/" : "") << " size=" << r.size << " mtime=" << r.mtime;
}

}  // namespace nv::testing
