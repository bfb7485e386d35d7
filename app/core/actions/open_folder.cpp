/*
 * Hands out a fresh subfolder and a usable file name for each request, inside a folder that
 * belongs to the current user alone. prepare_open_file_path() creates the base, has open_checked()
 * verify it, sweeps old entries and then makes the subfolder, all through the one checked
 * descriptor. The file itself is left for the caller to create, and remove_open_subfolder() undoes
 * a slot after a failed request. The only state shared between calls is the subfolder counter.
 */
#include "core/actions/open_folder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>

#include "core/base/fresh_file.h"
#include "core/base/paths.h"
#include "core/base/unicode.h"
#include "core/base/unique_fd.h"

namespace nv {

namespace {

// Counted in bytes, as Linux limits one path component, so a name in a multi-byte script reaches
// it with fewer characters.
constexpr std::size_t kMaxFileNameBytes = 255;
// Counts the dot too: up to 31 bytes after it are kept, and a longer tail is treated as part of
// the stem.
constexpr std::size_t kMaxKeptExtension = 32;
// Subfolders hold one file; deeper trees are not ours and are left alone.
constexpr int kMaxRemoveDepth = 16;

std::atomic<std::uint64_t> g_subfolder_counter{0};


// Gives an empty string for an unset, empty or relative value, so callers test for one case.
// "/run/x//" becomes "/run/x", while "/" keeps its slash.
std::string env_folder(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || v[0] != '/') return {};
  std::string s = v;
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

IoError refused(const std::string& base, const char* why) {
  return IoError::permission_denied(base + ": refused as private folder: " + why);
}

// Opens `base` without following a link and checks that it is a folder of
// this user; sets its mode to 0700.
Result<UniqueFd> open_checked(const std::string& base) {
  UniqueFd fd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) {
    // Saved at once, because the lstat below may overwrite errno and this is the error to report
    // when lstat fails too.
    const int err = errno;
    // With O_DIRECTORY a link fails as ENOTDIR or ELOOP: tell the two apart.
    struct stat st {};
    if ((err == ELOOP || err == ENOTDIR) && ::lstat(base.c_str(), &st) == 0)
      return fail(refused(base, S_ISLNK(st.st_mode) ? "a symbolic link" : "not a folder"));
    return fail(IoError::from_errno(err, base));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(IoError::from_errno(errno, base));
  if (!S_ISDIR(st.st_mode)) return fail(refused(base, "not a folder"));
  // Checked before the mode: an owner can loosen the mode again at any time, so 0700 on another
  // user's folder would protect nothing.
  if (st.st_uid != ::geteuid()) return fail(refused(base, "owned by another user"));
  // The mask includes the setuid, setgid and sticky bits, so 02700 is reset as well.
  if ((st.st_mode & 07777) != 0700) {
    if (::fchmod(fd.get(), 0700) != 0) return fail(IoError::from_errno(errno, base));
    // Read back because a file system may accept fchmod and still report its own fixed bits.
    if (::fstat(fd.get(), &st) != 0) return fail(IoError::from_errno(errno, base));
    if ((st.st_mode & 077) != 0) return fail(refused(base, "open to other users"));
  }
  return fd;
}

// Removes `name` inside `parent_fd` with everything below it, never
// following a link; gives up quietly on any error.
void remove_tree_at(int parent_fd, const char* name, int depth) {
  // Callers start at 0, so depths 0 to 16 are emptied. A deeper folder stays, and its parents with
  // it, since AT_REMOVEDIR fails on a folder that is not empty.
  if (depth > kMaxRemoveDepth) return;
  const int dir_fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir_fd < 0) return;
  // On success the stream owns dir_fd and closedir closes it; only a failed fdopendir leaves it to
  // be closed by hand.
  DIR* dir = ::fdopendir(dir_fd);
  if (dir == nullptr) {
    ::close(dir_fd);
    return;
  }
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view child = e->d_name;
    if (child == "." || child == "..") continue;
    struct stat st {};
    if (::fstatat(dir_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode))
      remove_tree_at(dir_fd, e->d_name, depth + 1);
    else
      ::unlinkat(dir_fd, e->d_name, 0);
  }
  ::closedir(dir);
  ::unlinkat(parent_fd, name, AT_REMOVEDIR);
}

// Trims both ends but not the middle: " .my file.txt. " becomes "my file.txt". A name made of
// nothing but spaces and dots, such as "..", becomes empty.
std::string trim_spaces_and_dots(std::string s) {
  const std::size_t first = s.find_first_not_of(" .");
  if (first == std::string::npos) return {};
  const std::size_t last = s.find_last_not_of(" .");
  return s.substr(first, last - first + 1);
}

// At most kMaxFileNameBytes, whole characters, the extension kept when short.
std::string fit_file_name(std::string name) {
  if (name.size() <= kMaxFileNameBytes) return name;
  std::string ext;
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && name.size() - dot <= kMaxKeptExtension) ext = name.substr(dot);
  std::string stem = name.substr(0, name.size() - ext.size());
  // With ".pdf" as extension the stem is cut to at most 251 bytes. The extension is at most 32
  // bytes, so the subtraction cannot wrap, and the stem is longer than the limit here, so resize
  // never pads it.
  stem.resize(utf8_floor(stem, kMaxFileNameBytes - ext.size()));
  return stem + ext;
}

// The pid separates running processes, the counter separates requests within one process, and the
// time separates a later process that gets the same pid and starts counting at 0 again.
std::string subfolder_name() {
  const std::uint64_t counter = g_subfolder_counter.fetch_add(1);
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  return std::to_string(::getpid()) + "-" + std::to_string(counter) + "-" +
         std::to_string(nanos > 0 ? static_cast<std::uint64_t>(nanos) : 0);
}

}  // namespace

std::string private_open_folder() {
  if (std::string runtime = env_folder("XDG_RUNTIME_DIR"); !runtime.empty()) return runtime + "/NelvoFind-open";
  std::string tmp = env_folder("TMPDIR");
  if (tmp.empty()) tmp = "/tmp";
  // Avoids a doubled slash, since the name appended below brings its own.
  if (tmp == "/") tmp.clear();
  return tmp + "/NelvoFind-open-" + std::to_string(::geteuid());
}

void clean_open_folder(int dir_fd, std::int64_t now) {
  // Close-on-exec like every descriptor of the program: a program started
  // meanwhile must not inherit it.
  const int list_fd = ::fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
  if (list_fd < 0) return;
  // The stream takes over the duplicate, so closedir leaves the caller's dir_fd open. Both share
  // one read position, hence the rewind before reading.
  DIR* dir = ::fdopendir(list_fd);
  if (dir == nullptr) {
    ::close(list_fd);
    return;
  }
  ::rewinddir(dir);
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(dir_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const std::int64_t changed = st.st_mtim.tv_sec;
    // An age of 86400 seconds stays and 86401 goes. A time in the future, as after the clock was
    // set back, also keeps the entry.
    if (changed > now || now - changed <= kOpenFolderKeepSeconds) continue;
    if (S_ISDIR(st.st_mode))
      remove_tree_at(dir_fd, e->d_name, 0);
    else if (S_ISLNK(st.st_mode))
      ::unlinkat(dir_fd, e->d_name, 0);
  }
  ::closedir(dir);
}

Result<OpenFileSlot> prepare_open_file_path(const std::string& base, std::string_view name) {
  if (auto made = create_folders(parent_folder(base)); !made) return fail(made.error());
  // EEXIST is accepted whatever the entry is; open_checked() then decides whether it can be used.
  if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) return fail(IoError::from_errno(errno, base));
  auto dir = open_checked(base);
  if (!dir) return fail(dir.error());

  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  clean_open_folder(dir->get(), now);

  const std::string sub = subfolder_name();
  // mkdirat fails on an existing name, so a subfolder is never reused.
  if (::mkdirat(dir->get(), sub.c_str(), 0700) != 0) return fail(IoError::from_errno(errno, join_path(base, sub)));
  // The umask may have taken owner bits away; the folder is ours alone.
  UniqueFd sub_fd(::openat(dir->get(), sub.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (sub_fd.get() < 0 || ::fchmod(sub_fd.get(), 0700) != 0) {
    // Saved before the removal, whose own calls may change errno.
    const int err = errno;
    remove_tree_at(dir->get(), sub.c_str(), 0);
    return fail(IoError::from_errno(err, join_path(base, sub)));
  }

  std::string file = fit_file_name(trim_spaces_and_dots(sanitize_file_name(name)));
  // Trimmed again because shortening a name without a kept extension can leave a space or dot at
  // the new end.
  file = trim_spaces_and_dots(std::move(file));
  if (file.empty()) file = "file";
  OpenFileSlot slot;
  slot.folder = join_path(base, sub);
  slot.file = join_path(slot.folder, file);
  return slot;
}

// Pass only a slot's folder: open_checked() sets the parent's mode to 0700, which would alter an
// unrelated parent.
void remove_open_subfolder(const std::string& folder) {
  const std::size_t slash = folder.find_last_of('/');
  if (slash == std::string::npos || slash + 1 == folder.size()) return;
  auto dir = open_checked(slash == 0 ? "/" : folder.substr(0, slash));
  if (!dir) return;
  remove_tree_at(dir->get(), folder.c_str() + slash + 1, 0);
}

std::string sanitize_file_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  std::size_t pos = 0;
  while (pos < name.size()) {
    // decode_utf8 moves pos past one character, so start to pos spans its original bytes, which
    // are copied unchanged when kept. "a/b:c" becomes "a_b_c".
    const std::size_t start = pos;
    const char32_t cp = decode_utf8(name, pos);
    const bool replace = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == '"' || cp == '*' || cp == '/' ||
                         cp == ':' || cp == '<' || cp == '>' || cp == '?' || cp == '\\' || cp == '|';
    if (replace)
      out.push_back('_');
    else
      out.append(name.substr(start, pos - start));
  }
  return out;
}

}  // namespace nv
