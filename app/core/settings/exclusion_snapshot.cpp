/*
 * Stores a settings record in a file beside the index and reads it back. A save writes everything
 * to a temporary file in the same folder, syncs and closes it, and then renames it over the final
 * name, so a reader finds either the previous snapshot or the complete new one. Reading gives no
 * value when the file can't be opened or read, or when its bytes aren't UTF-8.
 */
#include "core/settings/exclusion_snapshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include <fmt/format.h>

#include "core/base/unicode.h"
#include "core/settings/atomic_write.h"
#include "core/settings/settings_file.h"

namespace nv {
namespace {

// Joined with the pid in the temporary name, so two threads saving at once don't write to the same
// file.
std::atomic<std::uint64_t> g_snapshot_counter{0};

std::string folder_of(const std::string& path) {
  size_t sep = path.find_last_of('/');
  if (sep == std::string::npos) return ".";
  if (sep == 0) return "/";
  return path.substr(0, sep);
}

Result<void> write_whole(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    // A write may take fewer bytes than offered: if 4 of 10 are taken, the loop goes round with
    // the remaining 6.
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(IoError::from_errno(errno, path));
    }
    if (n == 0) return fail(IoError::write_zero());
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

}  // namespace

std::string index_side_file_path(std::string_view index_path, std::string_view extension) {
  size_t sep = index_path.find_last_of('/');
  size_t name_start = sep == std::string_view::npos ? 0 : sep + 1;
  size_t dot = index_path.find_last_of('.');
  // A leading dot starts a hidden name, not an extension.
  std::string_view stem = index_path;
  // The dot must lie in the last component: "/a.b/index" keeps its whole text, while
  // "/d/index.bin" is cut to "/d/index".
  if (dot != std::string_view::npos && dot > name_start) stem = index_path.substr(0, dot);
  return fmt::format("{}.{}", stem, extension);
}

std::string exclusions_snapshot_path(std::string_view index_path) {
  return index_side_file_path(index_path, "exclusions");
}

Result<void> save_exclusions_snapshot(const std::string& index_path, const Settings& settings) {
  const std::string final_path = exclusions_snapshot_path(index_path);
  if (auto made = create_folders(folder_of(final_path)); !made) return made;

  const std::string temp = fmt::format("{}-{}-{}-new", final_path, static_cast<long>(::getpid()),
                                       g_snapshot_counter.fetch_add(1));
  ::unlink(temp.c_str());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return fail(IoError::from_errno(errno, temp));
  auto abandon = [&](IoError e) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return fail(std::move(e));
  };
  if (auto w = write_whole(fd, write_settings(settings), temp); !w) return abandon(w.error());
  // Syncing comes before the rename; otherwise a power loss could leave the final name on a file
  // whose bytes never reached the disk.
  if (::fsync(fd) != 0) return abandon(IoError::from_errno(errno, temp));
  int closed = ::close(fd);
  // Cleared before the check, so that abandon doesn't close the same descriptor number a second
  // time.
  fd = -1;
  if (closed != 0) return abandon(IoError::from_errno(errno, temp));
  if (::rename(temp.c_str(), final_path.c_str()) != 0) return abandon(IoError::from_errno(errno, final_path));
  return {};
}

std::optional<Settings> read_exclusions_snapshot(const std::string& index_path) {
  int fd = ::open(exclusions_snapshot_path(index_path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[16384];
  while (true) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (!is_valid_utf8(text)) return std::nullopt;
  return read_settings(text);
}

}  // namespace nv
