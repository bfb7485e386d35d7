#include "core/live/inotify_watcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/paths.h"
#include "core/base/thread_pool.h"
#include "core/base/unique_fd.h"
#include "core/live/watch_table.h"

namespace nv {

namespace {

using Clock = std::chrono::steady_clock;

// What changes a folder's listing: names coming and going, sizes, times and
// attributes. IN_CLOSE_WRITE beside IN_MODIFY catches writes through a
// mapping, which send no IN_MODIFY.
constexpr std::uint32_t kEventMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB |
                                     IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_EXCL_UNLINK;
// Below a root: folders only, never through a link (a folder swapped for a
// link between listing and watching fails instead of watching the target).
constexpr std::uint32_t kFolderMask = kEventMask | IN_ONLYDIR | IN_DONT_FOLLOW;

// How long an IN_MOVED_FROM waits for its IN_MOVED_TO. The kernel queues the
// two one after the other within one rename, so a read that ends between
// them is followed by the second almost at once.
constexpr auto kMovePairWait = std::chrono::milliseconds(100);

// Folders walked between two questions to `stopping`.
constexpr std::uint64_t kStopEvery = 256;

constexpr std::size_t kReadBytes = 64 * 1024;

bool out_of_watches(int err) { return err == ENOSPC || err == ENOMEM; }

IoError out_of_watches_error(const std::string& root) {
  return IoError::other(root + ": no inotify watch left (raise fs.inotify.max_user_watches)");
}

// A folder to watch: its path, the watch of the folder that holds it and its
// name there (kNoWatch and the whole path for a root). A folder that was not
// found where the table placed it counts its tries and the reader's round of
// the last one (see `not_found`).
struct FolderToWatch {
  std::string path;
  int parent = kNoWatch;
  std::string name;
  // The table's `paths_changed` when `path` was built from it.
  std::uint64_t as_of = 0;
  unsigned tries = 0;
  std::uint64_t round = 0;
};

constexpr std::uint64_t kPathUnknown = ~std::uint64_t{0};

// Tries for one folder that keeps moving before it is found; then the trees
// are examined again instead.
constexpr unsigned kMaxFindTries = 64;

// The names of the subfolders of an open folder (not "." and ".."); links and
// files are left out by the kind the folder reports, or by lstat where it
// reports none. A folder that cannot be read to its end gives what was read.
std::vector<std::string> subfolder_names(int fd) {
  std::vector<std::string> out;
  alignas(struct dirent64) static thread_local char buf[32 * 1024];
  while (true) {
    const long n = ::syscall(SYS_getdents64, fd, buf, sizeof buf);
    if (n <= 0) break;
    for (long pos = 0; pos < n;) {
      const auto* e = reinterpret_cast<const struct dirent64*>(buf + pos);
      pos += e->d_reclen;
      const std::string_view name(e->d_name);
      if (name == "." || name == "..") continue;
      bool dir = e->d_type == DT_DIR;
      if (e->d_type == DT_UNKNOWN) {
        struct stat st;
        dir = ::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
      }
      if (dir) out.emplace_back(name);
    }
  }
  return out;
}

}  // namespace

struct InotifyWatcher::State {
  UniqueFd inotify;
  UniqueFd wake;  // eventfd: shutdown and injected records
  std::shared_ptr<WatchChannel> out;
  WatchFolderFilter filter;
  AddWatchCall add_watch_call;
  std::atomic<bool> quit{false};
  std::thread reader;

  mutable std::mutex mu;  // guards everything below
  WatchTable table;
  // Raised whenever a path the table gives may have changed (a folder
  // relinked or dropped); written under mu, read without it to skip the
  // lookup while nothing moved.
  std::atomic<std::uint64_t> paths_changed{0};
  struct PendingMove {
    int wd;
    Clock::time_point since;
  };
  std::unordered_map<std::uint32_t, PendingMove> pending_moves;  // by cookie
  std::vector<std::string> injected;
  // Folders not found where the table placed them (see not_found), and the
  // reader's rounds: one more begins before each read.
  std::vector<FolderToWatch> not_found_yet;
  std::uint64_t round = 0;
  bool gave_up = false;  // a folder kept moving: the reader asks for a rescan

  int add_watch(const std::string& path, std::uint32_t mask) {
    if (add_watch_call) return add_watch_call(inotify.get(), path, mask);
    return ::inotify_add_watch(inotify.get(), path.c_str(), mask);
  }

  // REQUIRES: mu held.
  void relink(int wd, int parent, std::string name) {
    paths_changed.fetch_add(1);
    table.relink(wd, parent, std::move(name));
  }

  // Takes watches out of the table and the kernel. REQUIRES: mu held.
  void drop_subtree(int wd) {
    paths_changed.fetch_add(1);
    for (int w : table.remove_subtree(wd)) ::inotify_rm_watch(inotify.get(), w);
  }

  // A watch the kernel gave again for a folder we hold: a folder moved away
  // and straight back, whose IN_MOVED_FROM is still waiting, is taken back at
  // its new place. Gives whether it was. REQUIRES: mu held.
  bool take_back_moved(int wd, const FolderToWatch& f) {
    for (auto it = pending_moves.begin(); it != pending_moves.end(); ++it) {
      if (it->second.wd != wd) continue;
      pending_moves.erase(it);
      if (f.parent != kNoWatch && table.contains(f.parent)) relink(wd, f.parent, f.name);
      return true;
    }
    return false;
  }

  // A folder below a root that was not at the path the table gave when it
  // was opened or watched. Paths are built from the table, which learns of a
  // rename only when the reader takes its records: a folder made (or listed)
  // just before a folder above it is renamed is looked for at its old place.
  // It is tried again at its new place once the reader has read past this
  // failure, and dropped when the table still gives the same path (it was
  // removed, or renamed itself, which its folder reports). REQUIRES: mu held.
  void not_found(FolderToWatch f) {
    if (f.tries >= kMaxFindTries) {
      gave_up = true;
      return;
    }
    f.tries += 1;
    f.round = round;
    f.as_of = kPathUnknown;
    not_found_yet.push_back(std::move(f));
  }
  void retry_not_found();

  Result<WatchTreeReport> walk(FolderToWatch first, const std::function<bool()>& stopping, int* root_wd);
  void reader_loop();
  void take_records(const char* data, std::size_t size, WatchEvent& event, std::vector<FolderToWatch>& to_walk);
  void expire_moves(Clock::time_point now);
  void send_error(std::string message) { out->send(WatchMessage(WatchError{std::move(message)})); }
};

// Walks one tree from `first`, watching every folder the filter lets in.
// Gives the first watch added through `root_wd` (kNoWatch when none) so that a
// failed root can be dropped whole.
Result<WatchTreeReport> InotifyWatcher::State::walk(FolderToWatch first, const std::function<bool()>& stopping,
                                                    int* root_wd) {
  WatchTreeReport report;
  *root_wd = kNoWatch;
  const bool is_root = first.parent == kNoWatch;
  dev_t device = 0;
  std::vector<FolderToWatch> stack;
  stack.push_back(std::move(first));
  bool first_folder = true;
  while (!stack.empty()) {
    if (stopping && (report.folders + report.skipped) % kStopEvery == 0 && stopping())
      return fail(IoError::cancelled());
    FolderToWatch f = std::move(stack.back());
    stack.pop_back();
    const bool top = std::exchange(first_folder, false);
    if (f.parent != kNoWatch && f.as_of != paths_changed.load()) {
      // Where the folder is now, as far as the records taken tell.
      std::lock_guard lk(mu);
      std::optional<std::string> now = table.path_in(f.parent, f.name);
      if (!now) {
        report.skipped += 1;  // its folder went away meanwhile
        continue;
      }
      f.path = std::move(*now);
      f.as_of = paths_changed.load();
    }
    // The root the user named may be a link; nothing below it is followed.
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | ((top && is_root) ? 0 : O_NOFOLLOW);
    UniqueFd fd(::open(f.path.c_str(), flags));
    struct stat st;
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
      const int err = errno;
      if (top && is_root) return fail(IoError::from_errno(err, f.path));
      if (err == ENOENT) {
        std::lock_guard lk(mu);
        not_found(std::move(f));
      }
      report.skipped += 1;
      continue;
    }
    if (top) {
      device = st.st_dev;
    } else if (st.st_dev != device) {
      report.skipped += 1;  // another file system: watched as its own root, if at all
      continue;
    }
    int wd;
    {
      std::lock_guard lk(mu);
      if (f.parent != kNoWatch && !table.contains(f.parent)) {
        // Its folder went away meanwhile (its IN_IGNORED was taken).
        report.skipped += 1;
        continue;
      }
      if (f.parent != kNoWatch && f.as_of != paths_changed.load()) {
        if (table.path_in(f.parent, f.name) != f.path) {
          // A folder above it was renamed since it was opened.
          not_found(std::move(f));
          report.skipped += 1;
          continue;
        }
        f.as_of = paths_changed.load();
      }
      wd = add_watch(f.path, (top && is_root) ? kEventMask : kFolderMask);
      if (wd < 0) {
        const int err = errno;
        if (out_of_watches(err)) return fail(out_of_watches_error(f.path));
        if (top && is_root) return fail(IoError::from_errno(err, f.path));
        if (err == ENOENT) not_found(std::move(f));
        report.skipped += 1;
        continue;
      }
      if (table.contains(wd)) {
        // Watched already: a second root over the same folders, a bind
        // mount, or a folder moved back before its move was settled.
        take_back_moved(wd, f);
        report.skipped += 1;
        continue;
      }
      if (f.parent == kNoWatch) {
        table.add_root(wd, f.path);
      } else {
        table.add_child(wd, f.parent, std::move(f.name));
      }
    }
    if (top) *root_wd = wd;
    report.folders += 1;
    // Listed after its watch exists: a subfolder made meanwhile is listed
    // here or reported by the watch (or both; a second watch is refused).
    for (std::string& name : subfolder_names(fd.get())) {
      std::string path = join_path(f.path, name);
      if (filter && !filter(name, path)) continue;
      stack.push_back(FolderToWatch{std::move(path), wd, std::move(name), f.as_of});
    }
  }
  return report;
}

void InotifyWatcher::State::take_records(const char* data, std::size_t size, WatchEvent& event,
                                         std::vector<FolderToWatch>& to_walk) {
  std::lock_guard lk(mu);
  for (std::size_t pos = 0; pos + sizeof(struct inotify_event) <= size;) {
    struct inotify_event e;
    std::memcpy(&e, data + pos, sizeof e);
    const std::size_t name_at = pos + sizeof e;
    pos = name_at + e.len;
    if (pos > size) break;  // a cut record: nothing more can be trusted
    const std::string_view name(data + name_at, ::strnlen(data + name_at, e.len));

    if (e.mask & IN_Q_OVERFLOW) {
      event.rescan = true;
      continue;
    }
    if (e.mask & IN_IGNORED) {
      // The folder is gone (or its file system): so is anything still below.
      drop_subtree(e.wd);
      continue;
    }
    if (name.empty()) continue;  // the folder's own change: its parent reports it by name
    std::optional<std::string> path = table.path_in(e.wd, name);
    if (!path) continue;  // a watch dropped before this record was read

    if (e.mask & IN_ISDIR) {
      if (e.mask & IN_MOVED_FROM) {
        if (std::optional<int> child = table.child_named(e.wd, name))
          pending_moves[e.cookie] = PendingMove{*child, Clock::now()};
      } else if (e.mask & IN_MOVED_TO) {
        auto it = pending_moves.find(e.cookie);
        if (it != pending_moves.end() && table.contains(it->second.wd)) {
          const int moved = it->second.wd;
          pending_moves.erase(it);
          if (filter && !filter(name, *path)) {
            drop_subtree(moved);  // renamed into a name the rules keep out
          } else {
            // What was reported inside it so far named its old place.
            if (std::optional<std::string> from = table.path_of(moved))
              event.moves.push_back(WatchMove{std::move(*from), *path, event.paths.size()});
            relink(moved, e.wd, std::string(name));
          }
        } else if (!filter || filter(name, *path)) {
          to_walk.push_back(FolderToWatch{*path, e.wd, std::string(name), paths_changed.load()});
        }
      } else if (e.mask & IN_CREATE) {
        if (!filter || filter(name, *path))
          to_walk.push_back(FolderToWatch{*path, e.wd, std::string(name), paths_changed.load()});
      }
    }
    if ((e.mask & IN_ISDIR) && (e.mask & (IN_CREATE | IN_MOVED_TO)))
      event.appeared.push_back(WatchAppeared{*path, event.paths.size()});
    event.paths.push_back(std::move(*path));
  }
}

void InotifyWatcher::State::expire_moves(Clock::time_point now) {
  std::lock_guard lk(mu);
  for (auto it = pending_moves.begin(); it != pending_moves.end();) {
    if (now - it->second.since < kMovePairWait) {
      ++it;
      continue;
    }
    // Moved out of every watched tree: its watches would report paths that
    // no longer exist, and it is no longer ours to watch.
    drop_subtree(it->second.wd);
    it = pending_moves.erase(it);
  }
}

void InotifyWatcher::State::retry_not_found() {
  std::vector<FolderToWatch> due;
  {
    std::lock_guard lk(mu);
    // Only those that failed before this round's read: the records of any
    // rename above them that came before the failure have been taken now.
    for (auto it = not_found_yet.begin(); it != not_found_yet.end();) {
      if (it->round < round) {
        due.push_back(std::move(*it));
        it = not_found_yet.erase(it);
      } else {
        ++it;
      }
    }
    std::erase_if(due, [&](const FolderToWatch& f) { return table.path_in(f.parent, f.name) == f.path; });
  }
  for (FolderToWatch& f : due) {
    int top = kNoWatch;
    Result<WatchTreeReport> r = walk(std::move(f), {}, &top);
    if (!r) send_error(r.error().message());
    if (top == kNoWatch) continue;
    // What was made in it before its watch existed was reported by nobody:
    // it is reported as a folder that appeared, so that it is listed.
    std::optional<std::string> path;
    {
      std::lock_guard lk(mu);
      path = table.path_of(top);
    }
    if (path) out->send(WatchMessage(WatchEvent{{*path}, false, {}, {WatchAppeared{*path, 0}}}));
  }
}

void InotifyWatcher::State::reader_loop() {
  set_thread_name("live-inotify");
  alignas(struct inotify_event) static thread_local char buf[kReadBytes];
  struct pollfd fds[2] = {{inotify.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
  while (!quit.load()) {
    bool waiting;
    {
      std::lock_guard lk(mu);
      waiting = !pending_moves.empty() || !not_found_yet.empty();
    }
    const int timeout_ms = waiting ? 20 : -1;
    const int ready = ::poll(fds, 2, timeout_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      send_error(std::string("live monitoring: poll failed: ") + std::strerror(errno));
      return;
    }
    std::vector<std::string> batches;
    if (fds[1].revents & POLLIN) {
      std::uint64_t count;
      [[maybe_unused]] ssize_t r = ::read(wake.get(), &count, sizeof count);
      if (quit.load()) return;
    }
    bool read_failed = false;
    int read_errno = 0;
    {
      std::lock_guard lk(mu);
      round += 1;
    }
    if (fds[0].revents & POLLIN) {
      while (true) {
        const ssize_t n = ::read(inotify.get(), buf, sizeof buf);
        if (n > 0) {
          batches.emplace_back(buf, static_cast<std::size_t>(n));
          continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
          read_failed = true;
          read_errno = errno;
        }
        break;
      }
    }
    {
      std::lock_guard lk(mu);
      for (std::string& records : injected) batches.push_back(std::move(records));
      injected.clear();
    }
    for (const std::string& records : batches) {
      WatchEvent event;
      std::vector<FolderToWatch> to_walk;
      take_records(records.data(), records.size(), event, to_walk);
      for (FolderToWatch& f : to_walk) {
        int top = kNoWatch;
        Result<WatchTreeReport> r = walk(std::move(f), {}, &top);
        if (!r) send_error(r.error().message());
      }
      if (event.rescan || !event.paths.empty()) out->send(WatchMessage(std::move(event)));
    }
    retry_not_found();
    bool lost;
    {
      std::lock_guard lk(mu);
      lost = std::exchange(gave_up, false);
    }
    if (lost) out->send(WatchMessage(WatchEvent{{}, true}));
    if (read_failed) {
      send_error(std::string("live monitoring: reading notifications failed: ") + std::strerror(read_errno));
      return;
    }
    expire_moves(Clock::now());
  }
}

InotifyWatcher::InotifyWatcher(std::unique_ptr<State> state) : s_(std::move(state)) {}

Result<std::unique_ptr<InotifyWatcher>> InotifyWatcher::create(std::shared_ptr<WatchChannel> out,
                                                               WatchFolderFilter filter, InotifyOptions options) {
  auto s = std::make_unique<State>();
  s->inotify = UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!s->inotify.valid()) return fail(IoError::from_errno(errno, "inotify"));
  s->wake = UniqueFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!s->wake.valid()) return fail(IoError::from_errno(errno, "eventfd"));
  s->out = std::move(out);
  s->filter = std::move(filter);
  s->add_watch_call = std::move(options.add_watch);
  try {
    s->reader = std::thread([st = s.get()] { st->reader_loop(); });
  } catch (const std::system_error& e) {
    return fail(IoError::other(std::string("live monitoring: ") + e.what()));
  }
  return std::unique_ptr<InotifyWatcher>(new InotifyWatcher(std::move(s)));
}

InotifyWatcher::~InotifyWatcher() {
  s_->quit.store(true);
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t r = ::write(s_->wake.get(), &one, sizeof one);
  if (s_->reader.joinable()) s_->reader.join();
  s_->out->close();
  // Closing the inotify descriptor (with the State) ends every watch at once.
}

Result<WatchTreeReport> InotifyWatcher::watch_tree(const std::string& root, const std::function<bool()>& stopping) {
  int root_wd = kNoWatch;
  Result<WatchTreeReport> r = s_->walk(FolderToWatch{root, kNoWatch, root}, stopping, &root_wd);
  if (!r && root_wd != kNoWatch) {
    std::lock_guard lk(s_->mu);
    s_->drop_subtree(root_wd);
  }
  return r;
}

std::size_t InotifyWatcher::watch_count() const {
  std::lock_guard lk(s_->mu);
  return s_->table.size();
}

void InotifyWatcher::inject_records_for_test(std::string records) {
  {
    std::lock_guard lk(s_->mu);
    s_->injected.push_back(std::move(records));
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t r = ::write(s_->wake.get(), &one, sizeof one);
}

WatcherFactory inotify_watcher_factory(InotifyOptions options) {
  return [options = std::move(options)](std::shared_ptr<WatchChannel> out,
                                        WatchFolderFilter filter) -> Result<std::unique_ptr<FolderWatcher>> {
    Result<std::unique_ptr<InotifyWatcher>> w = InotifyWatcher::create(std::move(out), std::move(filter), options);
    if (!w) return fail(w.error());
    return std::unique_ptr<FolderWatcher>(std::move(*w));
  };
}

std::string inotify_record(int wd, std::uint32_t mask, std::uint32_t cookie, std::string_view name) {
  struct inotify_event e {};
  e.wd = wd;
  e.mask = mask;
  e.cookie = cookie;
  // The kernel pads names with NULs to a multiple of the header's size.
  const std::size_t padded = name.empty() ? 0 : (name.size() / sizeof e + 1) * sizeof e;
  e.len = static_cast<std::uint32_t>(padded);
  std::string out(reinterpret_cast<const char*>(&e), sizeof e);
  out.append(name);
  out.append(padded - name.size(), '\0');
  return out;
}

}  // namespace nv
