#pragma once
// Folder times for the change-tracking tests. Times are whole seconds, and a
// folder changed in the second its time is read is not trusted, so the tests
// give folders times of their own: one before the scan, another after the
// changes on disk.

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "core/base/unicode.h"
#include "core/index/entry_names.h"
#include "core/index/shared_index.h"

namespace nv::testing {

// Sets the time of `root` and of every folder below it (links not followed).
inline void set_folder_times(const std::string& root, std::int64_t seconds) {
  namespace fs = std::filesystem;
  const struct timespec t[2] = {{seconds, 0}, {seconds, 0}};
  ::utimensat(AT_FDCWD, root.c_str(), t, 0);
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_directory() && !e.is_symlink()) ::utimensat(AT_FDCWD, e.path().c_str(), t, AT_SYMLINK_NOFOLLOW);
  }
}

inline constexpr std::int64_t kScannedFolderTime = 1'500'000'000;
inline constexpr std::int64_t kChangedFolderTime = 1'500'000'100;

// Gives every folder whose time is no longer kScannedFolderTime (it changed
// since) the time kChangedFolderTime.
inline void settle_changed_folders(const std::string& root) {
  namespace fs = std::filesystem;
  const struct timespec t[2] = {{kChangedFolderTime, 0}, {kChangedFolderTime, 0}};
  auto settle = [&](const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_mtim.tv_sec != kScannedFolderTime)
      ::utimensat(AT_FDCWD, path.c_str(), t, AT_SYMLINK_NOFOLLOW);
  };
  std::error_code ec;
  if (!fs::exists(root, ec)) return;
  settle(root);
  for (const auto& e : fs::recursive_directory_iterator(root, ec)) settle(e.path().string());
}

// What each entry directly in `folder` holds: its own name (as "self:" and
// the name) with the names and sizes of its children, one set an entry. Two
// folders whose names read alike (bytes that are not UTF-8) are told apart by
// what they hold: the index must hold the same multiset as the disk.
using Holdings = std::multiset<std::set<std::pair<std::string, std::uint64_t>>>;

inline Holdings holdings_in_index(const SharedIndex& index, const std::string& folder) {
  Holdings out;
  auto r = index->read();
  const FolderLookup found = find_folder_by_path(*r, folder);
  if (found.kind != FolderLookupKind::found) return out;
  for (EntryId e = r->first_child(found.id); e != kNoEntry; e = r->next_sibling(e)) {
    if (!r->record(e).live()) continue;
    std::set<std::pair<std::string, std::uint64_t>> held{{"self:" + std::string(r->name(e)), 0}};
    for (EntryId c = r->first_child(e); c != kNoEntry; c = r->next_sibling(c))
      if (r->record(c).live()) held.emplace(std::string(r->name(c)), std::uint64_t{r->record(c).size});
    out.insert(held);
  }
  return out;
}

inline Holdings holdings_on_disk(const std::string& folder) {
  namespace fs = std::filesystem;
  Holdings out;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::set<std::pair<std::string, std::uint64_t>> held{{"self:" + lossy_utf8(e.path().filename().string()), 0}};
    if (e.is_directory() && !e.is_symlink())
      for (const auto& c : fs::directory_iterator(e.path()))
        held.emplace(lossy_utf8(c.path().filename().string()), c.is_directory() ? 0 : c.file_size());
    out.insert(held);
  }
  return out;
}

}  // namespace nv::testing
