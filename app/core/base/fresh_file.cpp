/*
 * Replaces a file by writing its new contents under a temporary name and renaming that over the
 * final one. The order is create, write_all, commit; done_ records whether the temporary still has
 * to be removed, so a return before a successful commit leaves the cleanup to the destructor. A
 * separate sweep deletes temporaries whose names carry the process id of a run that has ended, and
 * create_folders makes a folder with its parents.
 */
#include "core/base/fresh_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <utility>

#include "core/base/paths.h"

namespace nv {

Result<FreshFile> FreshFile::create(std::string temp_path) {
  // A stale temporary from a crashed run; a folder of that name stays and
  // makes the open below fail.
  ::unlink(temp_path.c_str());
  const int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return fail(IoError::from_errno(errno, temp_path));
  return FreshFile(std::move(temp_path), fd);
}

// The source is left with fd_ -1 and done_ true, so its destructor neither closes the descriptor
// nor unlinks the file that now belongs to the new object.
FreshFile::FreshFile(FreshFile&& o) noexcept
    : path_(std::move(o.path_)), fd_(std::exchange(o.fd_, -1)), done_(std::exchange(o.done_, true)) {}

FreshFile::~FreshFile() {
  if (!done_) abandon();
}

void FreshFile::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ::unlink(path_.c_str());
  done_ = true;
}

Result<void> write_whole(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(IoError::from_errno(errno, path));
    }
    if (n == 0) return fail(IoError::write_zero());
    // After a short write only the rest is offered again: with 4 of 10 bytes taken, the next pass
    // writes the last 6.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Result<void> FreshFile::write_all(std::string_view bytes) { return write_whole(fd_, bytes, path_); }

Result<void> FreshFile::commit(const std::string& final_path) {
  // Syncing before the rename keeps a system crash from leaving the final name on data that never
  // reached the disk.
  if (::fsync(fd_) != 0) {
    // Saved first, because the close and unlink in abandon can change errno.
    const int err = errno;
    abandon();
    return fail(IoError::from_errno(err, path_));
  }
  // fd_ is cleared before the close, so that abandon does not close the same number again after a
  // failure; another thread could have been given it by then.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) {
    const int err = errno;
    abandon();
    return fail(IoError::from_errno(err, path_));
  }
  if (::rename(path_.c_str(), final_path.c_str()) != 0) {
    const int err = errno;
    abandon();
    return fail(IoError::from_errno(err, final_path));
  }
  done_ = true;
  // Best effort: the rename is done; a folder that cannot be synced (some
  // network file systems) does not make the save a failure.
  const int dir = ::open(parent_folder(final_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

Result<void> replace_through_temp(const std::string& temp_path, const std::string& final_path,
                                  std::string_view bytes) {
  auto file = FreshFile::create(temp_path);
  if (!file) return fail(file.error());
  if (auto w = file->write_all(bytes); !w) return w;
  return file->commit(final_path);
}

namespace {

// The decimal number at the front of `text`, taken off it; nullopt when it
// does not start with a digit.
std::optional<long> take_number(std::string_view& text) {
  long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars takes a leading minus by itself, so the digit test is what refuses "-5"; ec catches
  // a number too large for long.
  if (text.empty() || text.front() < '0' || text.front() > '9' || ec != std::errc()) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

}  // namespace

void remove_stale_temporaries(const std::string& folder, std::string_view prefix, std::string_view suffix,
                              bool with_counter) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const long own = static_cast<long>(::getpid());
  while (const struct dirent* e = ::readdir(dir)) {
    std::string_view rest = e->d_name;
    // The size test refuses names in which prefix and suffix overlap: "abc" starts with "ab" and
    // ends with "bc", yet 3 is less than 4 and the length below would wrap around.
    if (!rest.starts_with(prefix) || !rest.ends_with(suffix) || rest.size() < prefix.size() + suffix.size())
      continue;
    // With prefix "a.tmp" and no suffix, "a.tmp123-4" leaves "123-4": process id 123, then the
    // counter 4, then nothing.
    rest = rest.substr(prefix.size(), rest.size() - prefix.size() - suffix.size());
    const std::optional<long> pid = take_number(rest);
    if (!pid || *pid <= 0 || *pid == own) continue;
    if (with_counter) {
      if (!rest.starts_with('-')) continue;
      rest.remove_prefix(1);
      if (!take_number(rest)) continue;
    }
    if (!rest.empty()) continue;
    // Signal 0 delivers nothing and only tests for the process. EPERM means it exists under
    // another user, so ESRCH alone counts as ended.
    if (::kill(static_cast<pid_t>(*pid), 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    ::unlinkat(::dirfd(dir), e->d_name, 0);
  }
  ::closedir(dir);
}

Result<void> create_folders(const std::string& path) {
  const std::string folder(trim_trailing_slashes(path));
  if (folder.empty() || folder == ".") return {};
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return fail(IoError::from_errno(ENOTDIR, folder));
  }
  const std::string parent = parent_folder(folder);
  // "a/b" recurses to "a" and then ".", where it stops; the folders are made on the way back. The
  // root is its own parent, which ends the recursion there.
  if (parent != folder) {
    if (auto r = create_folders(parent); !r) return r;
  }
  // EEXIST is accepted because another thread or process may make the folder between the stat and
  // this call.
  if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return fail(IoError::from_errno(errno, folder));
  return {};
}

}  // namespace nv
