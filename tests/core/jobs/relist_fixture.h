#pragma once
// Fixtures for the tests of exclusion changes on a loaded index: a real
// temporary tree, a counting wrapper around the real folder listing, a fresh
// scan of a tree into an index by the real scan, and the live entries of an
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
#include "core/scan/folder_listing.h"
#include "core/scan/scan.h"
#include "core/jobs/exclusion_apply.h"
#include "core/rules/exclusion_matcher.h"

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

// The real folder listing.
inline Result<std::vector<ListedChild>> list_real_folder(std::string_view path, const ExclusionMatcher& m,
                                                         const IndexProgress& job) {
  return list_folder(path, m, job);
}

// A lister that counts its calls and lists the real file system.
struct CountingLister {
  std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::vector<std::string>> paths = std::make_shared<std::vector<std::string>>();
  FolderLister fn() const {
    auto c = calls;
    auto p = paths;
    return [c, p](std::string_view path, const ExclusionMatcher& m, const IndexProgress& job) {
      c->fetch_add(1);
      p->emplace_back(path);
      return list_folder(path, m, job);
    };
  }
};

// A fresh scan of `root` with the rules of `m`, by the program's own scan:
// a root entry named by the path, every folder and file the rules let in.
inline SharedIndex scan_tree(const std::string& root, const ExclusionMatcher& m) {
  ScanJob job;
  job.index = make_shared_index();
  job.progress = new_index_progress();
  job.sources = {root};
  job.matcher = m;
  job.standard_folders = std::vector<std::string>{};
  job.threads = 2;
  run_scan(job);
  return job.index;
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
