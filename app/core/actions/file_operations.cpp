/*
 * Runs bulk trash, copy and move operations on selected paths, and writes a list of paths to a
 * file. An operation first refuses mount points and, for copy and move, a destination inside a
 * selected folder; then it handles the items in order and stops at the first failure, without
 * undoing what was done. A move tries a rename first and otherwise copies the item, recording each
 * copied entry in a tree, and then removes just the recorded entries. The walks keep explicit
 * stacks and work relative to open folder descriptors, so depth and path length do not limit them.
 * Targets of copy and move are created exclusively and never replaced.
 */
#include "core/actions/file_operations.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string_view>

#include "core/base/fresh_file.h"
#include "core/base/paths.h"
#include "core/base/process_spawn.h"
#include "core/base/translate.h"
#include "core/base/unique_fd.h"

#ifndef STATX_ATTR_MOUNT_ROOT
// For system headers that do not define the flag yet. The value is part of the kernel's interface
// and must stay as it is.
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

namespace nv {

namespace {

constexpr const char* kRootRefusal =
    tr_key("Select files or folders inside a drive; drive and share roots cannot be moved, copied or deleted.");
constexpr const char* kSpecialFile = tr_key("Special files cannot be copied.");
constexpr const char* kFailedHalfway =
    tr_key("Could not finish the operation: {error}. Some items may have been processed.");

// Splits a path into its components, dropping empty ones ("//a/" is "a").
std::vector<std::string_view> components(std::string_view path) {
  // The pieces are views into the caller's text, so that text must outlive them.
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    const std::size_t start = i;
    while (i < path.size() && path[i] != '/') ++i;
    if (i > start) out.push_back(path.substr(start, i - start));
  }
  return out;
}

// "/a//b/" as "/a/b": the form paths are compared in.
std::string normalised(std::string_view path) {
  std::string out;
  for (std::string_view c : components(path)) {
    out += '/';
    out += c;
  }
  // An empty path and one made of slashes alone have no components, and both come out as "/".
  return out.empty() ? std::string("/") : out;
}

std::string failed_halfway(const IoError& e) { return translate_format(kFailedHalfway, {{"error", e.message()}}); }

// What a move across file systems copied, as a tree, so that its removal
// takes exactly those entries and nothing that appeared meanwhile.
struct CopiedNode {
  // A single component, relative to the parent node's folder, as unlinkat and openat take it.
  std::string name;
  bool folder = false;
  // Indexes into the CopiedTree rather than pointers, since the vector moves its nodes as it
  // grows. Node 0 is the item being moved itself.
  std::vector<std::uint32_t> children;
};
using CopiedTree = std::vector<CopiedNode>;

// Access and modification time, to the nanosecond. A failure is ignored: a copy with other times
// still counts as done.
void set_times(int fd, const struct stat& st) {
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::futimens(fd, times);
}

// One regular file, by descriptors: created exclusively, filled, given the
// source's permission bits (and times when asked). On any failure the new
// file is removed again: it is ours, since O_EXCL created it.
Result<void> copy_file_at(int src_dir, const char* src_name, int dst_dir, const char* dst_name, bool keep_times,
                          const std::string& shown) {
  // The caller has already seen a regular file here. O_NOFOLLOW makes the open fail if a link has
  // taken its place since.
  UniqueFd in(::openat(src_dir, src_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!in.valid()) return fail(IoError::from_errno(errno, shown));
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return fail(IoError::from_errno(errno, shown));
  // An existing target fails here with EEXIST, before `abandon` exists, so a file that was there
  // before is never unlinked. The mode is provisional and cut by the umask; fchmod sets the real
  // one below.
  int out = ::openat(dst_dir, dst_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (out < 0) return fail(IoError::from_errno(errno, shown));
  // Takes the error as an argument because close and unlinkat may overwrite errno.
  auto abandon = [&](int err) {
    ::close(out);
    ::unlinkat(dst_dir, dst_name, 0);
    return fail(IoError::from_errno(err, shown));
  };
  // Starts with copy_file_range, which copies without passing the data through this process, and
  // changes to read and write for good once the kernel refuses it for this pair of files.
  bool in_kernel = true;
  for (;;) {
    ssize_t n = -1;
    if (in_kernel) {
      // Null offsets make the call use and advance both files' own positions. A later change to
      // read and write therefore goes on where the last chunk ended. One call asks for at most 1
      // GiB, so larger files take several rounds until 0 reports the end.
      n = ::copy_file_range(in.get(), nullptr, out, nullptr, 1 << 30, 0);
      if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EPERM)) {
        in_kernel = false;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return abandon(errno);
      if (n == 0) break;
      continue;
    }
    char buf[1 << 16];
    n = ::read(in.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return abandon(errno);
    if (n == 0) break;
    // Cleans up by hand instead of through `abandon`, since the failure is already an IoError and
    // not an errno value.
    if (auto w = write_whole(out, std::string_view(buf, static_cast<std::size_t>(n)), shown); !w) {
      ::close(out);
      ::unlinkat(dst_dir, dst_name, 0);
      return fail(w.error());
    }
  }
  // Set after the data, because writing to a file can clear its setuid and setgid bits. fchmod
  // ignores the umask, so a source with mode 0664 gives 0664 even under umask 022.
  if (::fchmod(out, st.st_mode & 07777) != 0) return abandon(errno);
  // Comes after the last write, which would set the modification time to now again.
  if (keep_times) set_times(out, st);
  // Some file systems report a failed write only at close, so the copy counts as done only after
  // this. The descriptor is gone even on failure, hence no second close through `abandon`.
  if (::close(out) != 0) {
    const int err = errno;
    ::unlinkat(dst_dir, dst_name, 0);
    return fail(IoError::from_errno(err, shown));
  }
  return {};
}

Result<void> copy_link_at(int src_dir, const char* src_name, int dst_dir, const char* dst_name,
                          const struct stat& st, bool keep_times, const std::string& shown) {
  // The link's size is the length of its text. Some file systems report 0 for it, and then
  // PATH_MAX bytes are taken.
  std::string text(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
  const ssize_t n = ::readlinkat(src_dir, src_name, text.data(), text.size());
  if (n < 0) return fail(IoError::from_errno(errno, shown));
  // readlinkat adds no terminating zero and returns the length, so the text is cut to that before
  // it is used as a C string.
  text.resize(static_cast<std::size_t>(n));
  if (::symlinkat(text.c_str(), dst_dir, dst_name) != 0) return fail(IoError::from_errno(errno, shown));
  if (keep_times) {
    // utimensat with AT_SYMLINK_NOFOLLOW stamps the link itself; without the flag the file it
    // points to would get the times.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(dst_dir, dst_name, times, AT_SYMLINK_NOFOLLOW);
  }
  return {};
}

// A folder being copied: its source listing, the new folder, and where it
// stands in the record of a move.
struct CopyFrame {
  // A plain pointer that popping the frame does not close. Every way out of the walk has to call
  // closedir on it, directly or through `close_all`.
  DIR* listing = nullptr;
  UniqueFd target;
  struct stat st {};
  // Index of this folder in the CopiedTree; 0 and unused when nothing is recorded.
  std::uint32_t node = 0;
  std::string shown;  // the source path, for messages (may exceed PATH_MAX)
};

// Must run after the folder's last entry was created. A source mode without write permission, such
// as 0555, would stop an ordinary user from filling the copy, and each new entry changes the
// folder's modification time.
Result<void> finish_folder(CopyFrame& f, bool keep_times) {
  if (::fchmod(f.target.get(), f.st.st_mode & 07777) != 0) return fail(IoError::from_errno(errno, f.shown));
  if (keep_times) set_times(f.target.get(), f.st);
  return {};
}

// Appends a node and links it to its parent. For a folder "a" with a file "f" and a folder "d"
// that holds "g", read in that order, the nodes are 0 a, 1 f, 2 d, 3 g; node 0 has children 1 and
// 2, node 2 has child 3. The first node has no parent, so `parent` is ignored for it. Without a
// tree this does nothing.
std::uint32_t record(CopiedTree* tree, std::uint32_t parent, const char* name, bool folder) {
  if (tree == nullptr) return 0;
  tree->push_back({name, folder, {}});
  const auto index = static_cast<std::uint32_t>(tree->size() - 1);
  if (index != 0) (*tree)[parent].children.push_back(index);
  return index;
}

// The copy walk: one entry (file, link or folder) at (src_dir, src_name)
// to (dst_dir, dst_name); a folder is walked with an explicit stack.
Result<void> copy_entry(int src_dir, const std::string& src_name, int dst_dir, const std::string& dst_name,
                        const std::string& shown, bool keep_times, const std::atomic<bool>* stop, CopiedTree* tree) {
  // Links are looked at as links, never followed: a selected link is copied as a link, and a link
  // to a folder is not walked.
  struct stat st {};
  if (::fstatat(src_dir, src_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return fail(IoError::from_errno(errno, shown));
  if (S_ISREG(st.st_mode)) {
    auto r = copy_file_at(src_dir, src_name.c_str(), dst_dir, dst_name.c_str(), keep_times, shown);
    if (r) record(tree, 0, src_name.c_str(), false);
    return r;
  }
  if (S_ISLNK(st.st_mode)) {
    auto r = copy_link_at(src_dir, src_name.c_str(), dst_dir, dst_name.c_str(), st, keep_times, shown);
    if (r) record(tree, 0, src_name.c_str(), false);
    return r;
  }
  if (!S_ISDIR(st.st_mode)) return fail(IoError::other(translate_format(kSpecialFile, {})));

  std::vector<CopyFrame> stack;
  // Creates the target folder, opens both sides and pushes a frame. Nothing is pushed on failure,
  // so the top of the stack is then still the parent.
  auto open_folder = [&](int sdir, const char* sname, int ddir, const char* dname, const struct stat& sst,
                         std::uint32_t node, std::string path) -> Result<void> {
    // Fails when the name is taken, so a copy never merges into an existing folder.
    if (::mkdirat(ddir, dname, 0777) != 0) return fail(IoError::from_errno(errno, path));
    const int sfd = ::openat(sdir, sname, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sfd < 0) return fail(IoError::from_errno(errno, path));
    // On success the listing owns the descriptor and closedir closes it; only when this fails must
    // it be closed here.
    DIR* listing = ::fdopendir(sfd);
    if (listing == nullptr) {
      const int err = errno;
      ::close(sfd);
      return fail(IoError::from_errno(err, path));
    }
    UniqueFd dfd(::openat(ddir, dname, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dfd.valid()) {
      const int err = errno;
      ::closedir(listing);
      return fail(IoError::from_errno(err, path));
    }
    stack.push_back({listing, std::move(dfd), sst, node, std::move(path)});
    return {};
  };
  auto close_all = [&] {
    for (CopyFrame& f : stack) ::closedir(f.listing);
    stack.clear();
  };
  // Recorded before the walk so that the top folder becomes node 0.
  const std::uint32_t root = record(tree, 0, src_name.c_str(), true);
  if (auto r = open_folder(src_dir, src_name.c_str(), dst_dir, dst_name.c_str(), st, root, shown); !r) return r;
  while (!stack.empty()) {
    CopyFrame& top = stack.back();
    // readdir returns null both at the end and on an error, and only errno tells the two apart.
    errno = 0;
    const dirent* e = ::readdir(top.listing);
    if (e == nullptr) {
      if (errno != 0) {
        const int err = errno;
        close_all();
        return fail(IoError::from_errno(err, top.shown));
      }
      auto r = finish_folder(top, keep_times);
      ::closedir(top.listing);
      stack.pop_back();
      if (!r) {
        close_all();
        return r;
      }
      continue;
    }
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    // Read once for each entry of a folder, so a file already being copied is finished first. What
    // was copied up to here stays at the target.
    if (stop != nullptr && stop->load()) {
      close_all();
      return fail(IoError::cancelled());
    }
    // Still owned by the listing and only borrowed here; it must not be closed.
    const int sdir = ::dirfd(top.listing);
    const int ddir = top.target.get();
    std::string path = join_path(top.shown, name);
    struct stat cst {};
    Result<void> r;
    if (::fstatat(sdir, e->d_name, &cst, AT_SYMLINK_NOFOLLOW) != 0) {
      r = fail(IoError::from_errno(errno, path));
    } else if (S_ISDIR(cst.st_mode)) {
      // Recorded before the folder is opened, because the new frame needs the node's index for its
      // own children.
      const std::uint32_t node = record(tree, top.node, e->d_name, true);
      const std::string child = e->d_name;  // top may move when the stack grows
      r = open_folder(sdir, child.c_str(), ddir, child.c_str(), cst, node, std::move(path));
      if (!r && tree != nullptr) {
        // A folder that could not be created or opened was not copied.
        (*tree)[stack.back().node].children.pop_back();
        tree->pop_back();
      }
    } else if (S_ISREG(cst.st_mode)) {
      r = copy_file_at(sdir, e->d_name, ddir, e->d_name, keep_times, path);
      if (r) record(tree, top.node, e->d_name, false);
    } else if (S_ISLNK(cst.st_mode)) {
      r = copy_link_at(sdir, e->d_name, ddir, e->d_name, cst, keep_times, path);
      if (r) record(tree, top.node, e->d_name, false);
    } else {
      r = fail(IoError::other(translate_format(kSpecialFile, {})));
    }
    if (!r) {
      close_all();
      return r;
    }
  }
  return {};
}

// Removes exactly the entries of `tree` below `parent_dir`: files and links
// unlinked, folders removed once empty. A folder that holds something the
// copy did not see (it appeared meanwhile) is left, with the error.
Result<void> remove_copied(int parent_dir, const CopiedTree& tree, const std::string& shown) {
  if (tree.empty()) return {};
  if (!tree[0].folder) {
    // An entry that is already gone is as good as removed, so ENOENT is no failure.
    if (::unlinkat(parent_dir, tree[0].name.c_str(), 0) != 0 && errno != ENOENT)
      return fail(IoError::from_errno(errno, shown));
    return {};
  }
  struct Frame {
    UniqueFd fd;
    std::uint32_t node;
    // Position of the next child to handle in the node's `children`.
    std::size_t next = 0;
    std::string shown;
  };
  std::vector<Frame> stack;
  UniqueFd root(::openat(parent_dir, tree[0].name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!root.valid()) return fail(IoError::from_errno(errno, shown));
  stack.push_back({std::move(root), 0, 0, shown});
  while (!stack.empty()) {
    Frame& top = stack.back();
    const CopiedNode& node = tree[top.node];
    if (top.next < node.children.size()) {
      // `next` is advanced before the child is handled, so on return from a subfolder the parent
      // goes on with the following child.
      const CopiedNode& child = tree[node.children[top.next++]];
      std::string path = join_path(top.shown, child.name);
      if (child.folder) {
        // O_NOFOLLOW makes the removal stop with an error if the folder was replaced by a link,
        // instead of deleting behind that link.
        UniqueFd fd(::openat(top.fd.get(), child.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.valid()) return fail(IoError::from_errno(errno, path));
        const std::uint32_t index = node.children[top.next - 1];
        stack.push_back({std::move(fd), index, 0, std::move(path)});
      } else if (::unlinkat(top.fd.get(), child.name.c_str(), 0) != 0 && errno != ENOENT) {
        return fail(IoError::from_errno(errno, path));
      }
      continue;
    }
    const std::string name = node.name;
    // Copied because pop_back destroys the frame, while the message below still needs the path.
    const std::string path = top.shown;
    stack.pop_back();
    // The folder is removed through its parent's descriptor, which is now on top of the stack. For
    // the item itself the stack is empty and the caller's `parent_dir` serves.
    const int dir = stack.empty() ? parent_dir : stack.back().fd.get();
    // AT_REMOVEDIR takes only an empty folder, and this is what keeps entries the copy never
    // recorded.
    if (::unlinkat(dir, name.c_str(), AT_REMOVEDIR) != 0) return fail(IoError::from_errno(errno, path));
  }
  return {};
}

// A temporary beside the export's target, named after it and this process.
std::string fmt_temp_name(const std::string& target) {
  return join_path(parent_folder(target),
                   "." + std::string(last_path_component(target)) + ".nvfind-" + std::to_string(::getpid()) + ".tmp");
}

// The set drops duplicates while the vector keeps the order in which folders were first met.
void add_touched(std::vector<std::string>& touched, std::set<std::string>& seen, std::string folder) {
  if (seen.insert(folder).second) touched.push_back(std::move(folder));
}

// Resolves links, "." and ".." through realpath, so the path must exist. The result is allocated
// by the C library and released with free.
Result<std::string> canonical(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return fail(IoError::from_errno(errno));
  std::string out = resolved;
  std::free(resolved);
  return out;
}

// A child killed by signal 9 gives "signal: 9", one that returned 1 gives "exit status: 1".
std::string status_text(int status) {
  if (WIFSIGNALED(status)) return "signal: " + std::to_string(WTERMSIG(status));
  return "exit status: " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : status);
}

std::optional<std::string> run_trash(const std::vector<std::string>& paths, const std::string& program) {
  // Arguments and environment share the kernel's limit: keep well below it.
  long arg_max = ::sysconf(_SC_ARG_MAX);
  if (arg_max <= 0) arg_max = 128 * 1024;
  // With a limit of 2097152 bytes, one call gets up to 524288 bytes of paths. The fallback of
  // 131072 gives 32768.
  const std::size_t limit = static_cast<std::size_t>(arg_max) / 4;
  // Groups run one after another, each waited for. If the second fails, the items of the first
  // have already been handed over, which is why the message speaks of some items.
  for (const auto& group : split_trash_arguments(paths, limit)) {
    // The first element is the program's own name as it sees it; "--" ends the options, so no path
    // is read as one.
    std::vector<std::string> args = {"trash", "--"};
    args.insert(args.end(), group.begin(), group.end());
    auto pid = spawn_program_on_path(program, args);
    if (!pid) return translate_format("Could not move items to Trash: {error}", {{"error", pid.error().message()}});
    auto status = wait_for_child(*pid);
    if (!status) return translate_format("Could not move items to Trash: {error}", {{"error", status.error().message()}});
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
      return translate_format("Could not move items to Trash ({status}). Some items may have been processed.",
                              {{"status", status_text(*status)}});
  }
  return std::nullopt;
}

// Copy and Move refuse a destination inside (or equal to) a selected folder.
std::optional<std::string> check_destination(const std::vector<std::string>& paths, const std::string& destination,
                                             std::string& canonical_destination) {
  // Both sides are compared in resolved form, since a link could otherwise hide that the
  // destination lies inside a source. Without this check the copy walk could meet its own output
  // and keep descending into it.
  auto dest = canonical(destination);
  if (!dest) return translate_format("Cannot open destination: {error}", {{"error", dest.error().message()}});
  canonical_destination = *dest;
  for (const std::string& p : paths) {
    struct stat st {};
    // stat follows links, so a selected link to a folder counts as that folder. Files and
    // unreadable items cannot be judged here and are skipped; a later step reports what is wrong
    // with them.
    if (::stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    auto src = canonical(p);
    if (!src) return translate_format("Cannot open source: {error}", {{"error", src.error().message()}});
    if (*dest == *src || path_within(*dest, *src))
      return translate_format("Choose a destination outside the selected folders.", {});
  }
  return std::nullopt;
}

// One item of a move: a rename that never replaces; across file systems a
// copy that keeps times, then the removal of exactly what was copied.
Result<void> move_item(const std::string& source, const std::string& target, const std::atomic<bool>* stop,
                       const FileOperationHooks& hooks) {
  // Fails with EEXIST when the target exists, checked by the kernel in the same step as the
  // rename, so nothing can slip in between.
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return {};
  // EXDEV: another file system (a bind mount of the same one too); EINVAL:
  // a file system without the flag. Never fall back to rename(), which replaces.
  if (errno != EXDEV && errno != EINVAL) return fail(IoError::from_errno(errno, source));
  const std::string parent = parent_folder(source);
  UniqueFd src_dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!src_dir.valid()) return fail(IoError::from_errno(errno, parent));
  const std::string target_parent = parent_folder(target);
  UniqueFd dst_dir(::open(target_parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dst_dir.valid()) return fail(IoError::from_errno(errno, target_parent));
  const std::string name(last_path_component(source));
  CopiedTree tree;
  auto copied = copy_entry(src_dir.get(), name, dst_dir.get(), std::string(last_path_component(target)), source,
                           /*keep_times=*/true, stop, &tree);
  // Removal starts only after the whole item was copied. On a failure or a stop the source is
  // still complete.
  if (!copied) return copied;
  if (hooks.before_removal) hooks.before_removal(source);
  return remove_copied(src_dir.get(), tree, source);
}

}  // namespace

// Keeps the first of equal paths and drops those below another selected path, in the given order
// and spelling. "/a/", "/a/b", "/a" and "/ab" give "/a/" and "/ab".
std::vector<std::string> drop_nested_paths(const std::vector<std::string>& paths) {
  std::set<std::string> all;
  for (const std::string& p : paths) all.insert(normalised(p));
  std::set<std::string> kept;
  std::vector<std::string> out;
  for (const std::string& p : paths) {
    const std::string n = normalised(p);
    bool nested = false;
    // Goes up folder by folder instead of comparing text prefixes, so "/ab" is not taken to lie
    // inside "/a".
    for (std::string up = parent_folder(n); !nested; up = parent_folder(up)) {
      if (all.count(up) != 0 && up != n) nested = true;
      if (up == "/" || up.empty()) break;
    }
    if (nested || !kept.insert(n).second) continue;
    out.push_back(p);
  }
  return out;
}

std::expected<std::vector<std::string>, std::string> validate_operation_paths(const std::vector<std::string>& paths) {
  for (const std::string& p : paths) {
    const auto parts = components(p);
    // "/" and "//" have no components and are refused as roots. "." and ".." are refused too,
    // because nesting is decided on the text alone and "/a/../b" would seem to lie inside "/a".
    bool bad = p.empty() || p[0] != '/' || parts.empty();
    for (std::string_view c : parts) bad = bad || c == "." || c == "..";
    if (bad) return std::unexpected(translate_format(kRootRefusal, {}));
    // System calls take the path as a C string and would stop at a zero byte, acting on a shorter
    // path than the one given.
    if (p.find('\0') != std::string::npos) return std::unexpected(translate_format("Invalid file path.", {}));
  }
  return drop_nested_paths(paths);
}

bool is_mount_point(const std::string& path) {
  struct statx stx {};
  // The mask says whether the kernel reports this attribute at all; without it a clear bit would
  // prove nothing. A link to a mount point is not followed and does not count as one.
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &stx) == 0 &&
      (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
    return (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  // Older kernels: the mount table, whose fifth field is the mount point
  // with space, tab, newline and backslash written as octal escapes.
  std::ifstream table("/proc/self/mountinfo");
  const std::string want = normalised(path);
  for (std::string line; std::getline(table, line);) {
    std::size_t at = 0;
    // Stops at the fourth space, which precedes the fifth field. In "25 1 8:2 / /media/My\040Disk
    // rw" that field is "/media/My\040Disk".
    for (int field = 0; field < 4 && at != std::string::npos; ++field) at = line.find(' ', at + 1);
    if (at == std::string::npos) continue;
    const std::size_t end = line.find(' ', at + 1);
    const std::string raw = line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    std::string point;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\\' && i + 3 < raw.size()) {
        // Three octal digits make one byte: "\040" is 0, 4 and 0, so 4 shifted by 3 gives 32, a
        // space.
        point += static_cast<char>(((raw[i + 1] - '0') << 6) | ((raw[i + 2] - '0') << 3) | (raw[i + 3] - '0'));
        i += 3;
      } else {
        point += raw[i];
      }
    }
    if (point == want) return true;
  }
  return false;
}

Result<void> copy_recursive(const std::string& source, const std::string& target, bool keep_times,
                            const std::atomic<bool>* stop) {
  // Only the parents are opened by full path; the walk then works with names relative to them.
  // Links in the parent paths are followed, a link as the last component is not.
  const std::string src_parent = parent_folder(source);
  const std::string dst_parent = parent_folder(target);
  UniqueFd src_dir(::open(src_parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!src_dir.valid()) return fail(IoError::from_errno(errno, src_parent));
  UniqueFd dst_dir(::open(dst_parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dst_dir.valid()) return fail(IoError::from_errno(errno, dst_parent));
  return copy_entry(src_dir.get(), std::string(last_path_component(source)), dst_dir.get(),
                    std::string(last_path_component(target)), source, keep_times, stop, nullptr);
}

std::vector<std::vector<std::string>> split_trash_arguments(const std::vector<std::string>& paths, std::size_t limit) {
  std::vector<std::vector<std::string>> out;
  std::size_t used = 0;
  for (const std::string& p : paths) {
    // Each argument takes its bytes, a terminating zero and a pointer in the argument list: a path
    // of 10 bytes costs 19 where pointers have 8 bytes. With a limit of 30, two such paths need 38
    // and go into separate groups.
    const std::size_t cost = p.size() + 1 + sizeof(char*);
    // A path that exceeds the limit alone still gets a group of its own, so no path is dropped.
    if (out.empty() || (used + cost > limit && !out.back().empty())) {
      out.emplace_back();
      used = 0;
    }
    out.back().push_back(p);
    used += cost;
  }
  return out;
}

FileOperationOutcome run_file_operation(FileOperation op, const std::vector<std::string>& paths,
                                        const std::string& destination, const std::atomic<bool>* stop,
                                        const FileOperationHooks& hooks) {
  FileOperationOutcome outcome;
  std::set<std::string> seen;
  // All paths are checked before anything is changed, so one mount point refuses the whole
  // operation.
  for (const std::string& p : paths) {
    if (is_mount_point(p)) {
      outcome.failure = translate_format(kRootRefusal, {});
      return outcome;
    }
  }
  if (op == FileOperation::trash) {
    // Noted before the work starts, so a run that fails halfway still names the folders that may
    // have changed.
    for (const std::string& p : paths) add_touched(outcome.touched_folders, seen, parent_folder(p));
    outcome.failure = run_trash(paths, hooks.trash_program);
    return outcome;
  }
  if (op != FileOperation::copy && op != FileOperation::move) return outcome;
  std::string dest;
  if (auto refusal = check_destination(paths, destination, dest)) {
    outcome.failure = std::move(refusal);
    return outcome;
  }
  for (const std::string& p : paths) add_touched(outcome.touched_folders, seen, parent_folder(p));
  add_touched(outcome.touched_folders, seen, dest);
  for (const std::string& p : paths) {
    // The item keeps its name in the destination. If that name is taken, the item fails and ends
    // the run.
    const std::string target = join_path(dest, last_path_component(p));
    Result<void> r = op == FileOperation::copy ? copy_recursive(p, target, /*keep_times=*/false, stop)
                                               : move_item(p, target, stop, hooks);
    if (!r) {
      outcome.failure = failed_halfway(r.error());
      return outcome;
    }
  }
  return outcome;
}

Result<std::size_t> export_paths_to_file(const std::string& target, const std::function<bool(std::string&)>& next) {
  struct stat st {};
  // lstat looks at a link itself, so a link to a regular file is written through and not replaced
  // by a new file.
  const bool exists = ::lstat(target.c_str(), &st) == 0;
  const bool in_place = exists && !S_ISREG(st.st_mode);
  std::size_t lines = 0;
  std::string buffer;
  // Room for the flush threshold and one more path of usual maximum length, so the buffer rarely
  // has to grow.
  buffer.reserve(8192 + 4096);
  // Pulls paths from `next` until it returns false and hands them on in blocks of at least 8192
  // bytes; the rest follows at the end. `write` is the only difference between the two ways of
  // saving.
  auto fill = [&](auto&& write) -> Result<void> {
    std::string path;
    while (next(path)) {
      buffer += path;
      buffer += '\n';
      ++lines;
      if (buffer.size() >= 8192) {
        if (auto r = write(std::string_view(buffer)); !r) return r;
        buffer.clear();
      }
    }
    if (!buffer.empty()) return write(std::string_view(buffer));
    return {};
  };
  if (in_place) {
    // A link or a special file: written where it points, as asked.
    UniqueFd fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.valid()) return fail(IoError::from_errno(errno));
    auto r = fill([&](std::string_view bytes) { return write_whole(fd.get(), bytes); });
    if (!r) return fail(r.error());
    return lines;
  }
  const std::string temp = fmt_temp_name(target);
  auto file = FreshFile::create(temp);
  if (!file) return fail(file.error());
  // The new file takes over the permission bits of the one it replaces.
  if (exists) ::fchmod(file->fd(), st.st_mode & 07777);
  auto r = fill([&](std::string_view bytes) { return file->write_all(bytes); });
  if (!r) return fail(r.error());
  // Reached only once every byte was written, so an export that fails earlier leaves an existing
  // target as it was.
  if (auto c = file->commit(target); !c) return fail(c.error());
  return lines;
}

}  // namespace nv
