#include "core/scan/long_paths.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace nv {
namespace {

// A descriptor that closes itself; AT_FDCWD is never closed.
class StepFd {
 public:
  StepFd() = default;
  ~StepFd() { reset(AT_FDCWD); }
  StepFd(const StepFd&) = delete;
  StepFd& operator=(const StepFd&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = AT_FDCWD;
};

// Walks `dir` down the leading components of `path` until the rest fits in
// one call; gives the rest (relative to dir, or the whole path when it fits),
// or sets `err`.
std::string_view reach_last_step(std::string_view path, StepFd& dir, int& err) {
  std::string_view rest = path;
  err = 0;
  while (rest.size() >= PATH_MAX) {
    // The longest leading piece that ends at a "/" and fits in one call.
    const size_t slash = rest.substr(0, PATH_MAX - 1).rfind('/');
    if (slash == std::string_view::npos) {
      err = ENAMETOOLONG;  // one name longer than a path may be
      return {};
    }
    const std::string piece(slash == 0 ? std::string_view("/") : rest.substr(0, slash));
    // O_PATH: a step needs search permission on the folder, not read
    // permission, as a lookup by the whole path would.
    const int fd = ::openat(dir.get(), piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      err = errno;
      return {};
    }
    dir.reset(fd);
    rest.remove_prefix(slash + 1);
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  }
  if (rest.empty()) rest = ".";
  return rest;
}

}  // namespace

Result<int> open_folder_at_any_length(std::string_view path, int extra_flags) {
  StepFd dir;
  int err = 0;
  const std::string_view rest = reach_last_step(path, dir, err);
  if (err != 0) return fail(IoError::from_errno(err, std::string(path)));
  const std::string last(rest);
  const int fd = ::openat(dir.get(), last.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | extra_flags);
  if (fd < 0) return fail(IoError::from_errno(errno, std::string(path)));
  return fd;
}

int stat_at_any_length(std::string_view path, struct stat& st, bool follow) {
  StepFd dir;
  int err = 0;
  const std::string_view rest = reach_last_step(path, dir, err);
  if (err != 0) return err;
  const std::string last(rest);
  if (::fstatat(dir.get(), last.c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return errno;
  return 0;
}

}  // namespace nv
