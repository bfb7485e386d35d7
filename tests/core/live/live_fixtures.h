#pragma once
// Folder times for the change-tracking tests. Times are whole seconds, and a
// folder changed in the second its time is read is not trusted, so the tests
// give folders times of their own: one before the scan, another after the
// changes on disk.

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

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

}  // namespace nv::testing
