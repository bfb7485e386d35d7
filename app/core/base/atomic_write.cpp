#include "core/base/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>

#include <fmt/format.h>

#include "core/base/paths.h"

namespace nv {
namespace {

std::atomic<unsigned> g_temp_counter{0};

// The file a write of `path` should replace: the target of a symbolic link,
// so that a settings file kept elsewhere and linked in stays linked.
std::string write_target(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

}  // namespace

Result<void> replace_file_contents(const std::string& path, std::string_view bytes) {
  const std::string target = write_target(path);
  // Temporaries of runs killed while writing this file would pile up:
  // each run has its own process id.
  remove_stale_temporaries(parent_folder(target), std::string(last_path_component(target)) + ".tmp", "",
                           /*with_counter=*/true);
  auto file = FreshFile::create(
      fmt::format("{}.tmp{}-{}", target, static_cast<long>(::getpid()), g_temp_counter.fetch_add(1)));
  if (!file) return fail(file.error());
  if (auto w = file->write_all(bytes); !w) return w;
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(file->fd(), old.st_mode & 07777);
  return file->commit(target);
}

}  // namespace nv
