/*
 * Replaces a file's contents by writing a temporary file beside the target, syncing it and
 * renaming it over the target, so a reader that opens the path finds the old contents or the new
 * ones, not a mixture. A failure after the temporary file is opened removes it and is returned,
 * while the folder sync after the rename cannot fail the write. The folder helper builds a missing
 * chain of folders from the top down.
 */
#include "core/settings/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fmt/format.h>

namespace nv {
namespace {

// Keeps the temporary names of concurrent writes within one process apart; the process id in the
// name does so between processes.
std::atomic<unsigned> g_temp_counter{0};

std::string parent_of(const std::string& path) {
  size_t sep = path.find_last_of('/');
  if (sep == std::string::npos) return ".";
  if (sep == 0) return "/";
  return path.substr(0, sep);
}

// The file a write of `path` should replace: the target of a symbolic link,
// so that a settings file kept elsewhere and linked in stays linked.
std::string write_target(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  // A link whose target does not exist fails here, so the rename then replaces the link itself.
  if (realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

Result<void> write_all(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(IoError::from_errno(errno, path));
    }
    // Without this check a write that takes nothing would repeat forever; a short write just
    // continues with the remaining bytes.
    if (n == 0) return fail(IoError::write_zero());
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

void sync_folder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // Best effort: the rename is done; a folder that cannot be synced (some
  // network file systems) does not make the write a failure.
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

Result<void> replace_file_contents(const std::string& path, std::string_view bytes) {
  const std::string target = write_target(path);
  const std::string temp =
      fmt::format("{}.tmp{}-{}", target, static_cast<long>(::getpid()), g_temp_counter.fetch_add(1));
  ::unlink(temp.c_str());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return fail(IoError::from_errno(errno, temp));

  auto abandon = [&](IoError e) {
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(std::move(e));
  };
  if (auto w = write_all(fd, bytes, temp); !w) return abandon(w.error());
  struct stat old {};
  // The rename puts a new file in place of the old one, so its permission bits are copied first.
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
  // Synced before the rename, so that after a crash the target's name does not lead to data that
  // never reached the disk.
  if (::fsync(fd) != 0) return abandon(IoError::from_errno(errno, temp));
  if (::close(fd) != 0) {
    // Saved first because unlink may overwrite errno.
    int err = errno;
    ::unlink(temp.c_str());
    return fail(IoError::from_errno(err, temp));
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return fail(IoError::from_errno(err, target));
  }
  sync_folder(parent_of(target));
  return {};
}

Result<void> create_folders(const std::string& path) {
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty()) return {};
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return fail(IoError::from_errno(ENOTDIR, folder));
  }
  std::string parent = parent_of(folder);
  // For "a/b" this recurses into "a" and stops there, since the parent of "a" is "."; an absolute
  // path ends at "/".
  if (parent != folder && parent != ".") {
    if (auto r = create_folders(parent); !r) return r;
  }
  // EEXIST counts as success, since another process may create the folder after the stat above.
  if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return fail(IoError::from_errno(errno, folder));
  return {};
}

}  // namespace nv
