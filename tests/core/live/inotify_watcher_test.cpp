// The inotify watcher on real temporary trees: nested folders, folders that
// appear, renames and moves, what it keeps out (filter, links), running out
// of watches, and lost events through the test hook.
#include "core/live/inotify_watcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/base/paths.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempDir;

void make_file(const std::string& path) { std::ofstream(path) << "x"; }

class Watcher : public ::testing::Test {
 protected:
  void make(WatchFolderFilter filter = {}, InotifyOptions options = {}) {
    auto w = InotifyWatcher::create(channel, std::move(filter), std::move(options));
    ASSERT_TRUE(w.has_value()) << w.error().message();
    watcher = std::move(*w);
  }
  Result<WatchTreeReport> watch(const std::string& root) { return watcher->watch_tree(root, {}); }

  // Waits up to 3 s for an event naming `path`; every path seen goes to
  // `seen`, a rescan flag to `rescan`.
  bool saw(const std::string& path, std::chrono::milliseconds limit = 3000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    if (seen.contains(path)) return true;
    while (std::chrono::steady_clock::now() < end) {
      std::optional<WatchMessage> m = channel->recv_for(50ms);
      if (!m) continue;
      if (const auto* e = std::get_if<WatchEvent>(&*m)) {
        rescan = rescan || e->rescan;
        for (const std::string& p : e->paths) seen.insert(p);
        for (const WatchAppeared& a : e->appeared) appeared.insert(a.path);
      } else {
        errors.push_back(std::get<WatchError>(*m).message);
      }
      if (seen.contains(path)) return true;
    }
    return false;
  }
  // Takes whatever arrives within `limit`.
  void settle(std::chrono::milliseconds limit = 300ms) { saw("\x01never", limit); }

  bool count_becomes(std::size_t n) {
    for (int i = 0; i < 100 && watcher->watch_count() != n; ++i) {
      settle(20ms);
    }
    return watcher->watch_count() == n;
  }

  TempDir tmp{"nvfind-watch"};
  std::shared_ptr<WatchChannel> channel = std::make_shared<WatchChannel>();
  std::unique_ptr<InotifyWatcher> watcher;
  std::set<std::string> seen;
  std::set<std::string> appeared;  // folders made or moved in, as reported
  std::vector<std::string> errors;
  bool rescan = false;
};

TEST_F(Watcher, EveryFolderOfTheTreeReportsByPath) {
  fs::create_directories(tmp / "a/b/c");
  fs::create_directories(tmp / "d");
  make();
  auto r = watch(tmp.path());
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_EQ(r->folders, 5u);
  EXPECT_EQ(watcher->watch_count(), 5u);
  make_file(tmp / "a/b/c/new.txt");
  EXPECT_TRUE(saw(tmp / "a/b/c/new.txt"));
  fs::remove(tmp / "a/b/c/new.txt");
  make_file(tmp / "top.txt");
  EXPECT_TRUE(saw(tmp / "top.txt"));
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(rescan);
}

TEST_F(Watcher, FoldersThatAppearAreWatched) {
  make();
  ASSERT_TRUE(watch(tmp.path()));
  // Made at once, deeper than one level: the new folder is walked before
  // its event goes out, so what was made before the walk is watched too.
  fs::create_directories(tmp / "n1/n2/n3");
  EXPECT_TRUE(saw(tmp / "n1"));
  make_file(tmp / "n1/n2/n3/f");
  EXPECT_TRUE(saw(tmp / "n1/n2/n3/f"));
  // Moved in from outside the watched tree.
  TempDir outside{"nvfind-watch-out"};
  fs::create_directories(outside / "m/inner");
  fs::rename(outside / "m", tmp / "moved-in");
  EXPECT_TRUE(saw(tmp / "moved-in"));
  make_file(tmp / "moved-in/inner/g");
  EXPECT_TRUE(saw(tmp / "moved-in/inner/g"));
  EXPECT_EQ(watcher->watch_count(), 6u);
}

TEST_F(Watcher, ARenamedFolderReportsUnderItsNewName) {
  fs::create_directories(tmp / "old/sub");
  fs::create_directories(tmp / "other");
  make();
  ASSERT_TRUE(watch(tmp.path()));
  fs::rename(tmp / "old", tmp / "new");
  EXPECT_TRUE(saw(tmp / "new"));
  EXPECT_TRUE(seen.contains(tmp / "old"));  // both sides of the rename
  make_file(tmp / "new/sub/f");
  EXPECT_TRUE(saw(tmp / "new/sub/f"));
  // And moved again, into another watched folder.
  fs::rename(tmp / "new", tmp / "other/again");
  make_file(tmp / "other/again/sub/g");
  EXPECT_TRUE(saw(tmp / "other/again/sub/g"));
  EXPECT_FALSE(seen.contains(tmp / "new/sub/g"));
  EXPECT_FALSE(seen.contains(tmp / "old/sub/g"));
  EXPECT_EQ(watcher->watch_count(), 4u);
}

// A folder made (or found by a walk) just before a folder above it was
// renamed was looked for at its old path, not found, and never watched:
// nothing made inside it later was reported. The rename is made here at the
// worst moment, as the watch for the folder is added.
TEST_F(Watcher, AFolderWhoseParentIsRenamedBeforeItIsWatchedIsWatchedAtItsNewPlace) {
  struct Case {
    const char* when;
    bool made_before_the_walk;
  } cases[] = {{"found by the first walk", true}, {"made while watched", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    TempDir t{"nvfind-watch-race"};
    fs::create_directories(t / "a");
    if (c.made_before_the_walk) fs::create_directories(t / "a/new\xFF");
    const std::string late = t / "a/new\xFF";
    bool renamed = false;
    InotifyOptions options;
    options.add_watch = [&](int fd, const std::string& path, std::uint32_t mask) {
      if (path == late && !renamed) {
        renamed = true;
        fs::rename(t / "a", t / "b");
      } else if (path == t / "b/new\xFF") {
        make_file(path + "/before");  // made before its watch: no record names it
      }
      return inotify_add_watch(fd, path.c_str(), mask);
    };
    channel = std::make_shared<WatchChannel>();  // the last case's watcher closed its own
    make({}, options);
    ASSERT_TRUE(watch(t.path()));
    if (!c.made_before_the_walk) fs::create_directory(late);
    EXPECT_TRUE(saw(t / "b"));
    EXPECT_TRUE(renamed);
    // Found at its new place, it is reported as a folder that appeared, so
    // that what was made in it before its watch is listed.
    EXPECT_TRUE(saw(t / "b/new\xFF"));
    EXPECT_TRUE(appeared.contains(t / "b/new\xFF"));
    EXPECT_TRUE(count_becomes(3u));  // the root, b and the new folder
    make_file(t / "b/new\xFF/f");
    EXPECT_TRUE(saw(t / "b/new\xFF/f"));
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(rescan);
    seen.clear();
    appeared.clear();
  }
}

TEST_F(Watcher, FoldersThatLeaveOrGoAreDropped) {
  fs::create_directories(tmp / "leaves/x");
  fs::create_directories(tmp / "deleted/y");
  make();
  ASSERT_TRUE(watch(tmp.path()));
  ASSERT_EQ(watcher->watch_count(), 5u);
  TempDir outside{"nvfind-watch-out"};
  fs::rename(tmp / "leaves", outside / "leaves");
  EXPECT_TRUE(count_becomes(3u));
  fs::remove_all(tmp / "deleted");
  EXPECT_TRUE(count_becomes(1u));
  settle();
  seen.clear();
  make_file(outside / "leaves/x/f");
  settle();
  EXPECT_TRUE(seen.empty()) << *seen.begin();
}

TEST_F(Watcher, KeepsOutFilteredFoldersLinksAndUnwatchableOnes) {
  fs::create_directories(tmp / "keep/deep");
  fs::create_directories(tmp / "skip/deep");
  fs::create_directories(tmp / "denied/deep");
  TempDir target{"nvfind-watch-target"};
  fs::create_directories(target / "t");
  fs::create_directory_symlink(target.path(), tmp / "link");
  // A folder the system refuses (as EACCES does for another user) is
  // skipped, the rest of the tree is watched.
  InotifyOptions options;
  const std::string denied = tmp / "denied";
  options.add_watch = [denied](int fd, const std::string& path, std::uint32_t mask) {
    if (path == denied) {
      errno = EACCES;
      return -1;
    }
    return inotify_add_watch(fd, path.c_str(), mask);
  };
  make([](std::string_view name, std::string_view) { return name != "skip"; }, options);
  auto r = watch(tmp.path());
  ASSERT_TRUE(r.has_value()) << r.error().message();
  EXPECT_EQ(r->folders, 3u);  // the root, keep, keep/deep
  EXPECT_EQ(r->skipped, 1u);  // denied (skip is filtered before, the link is no folder)
  make_file(tmp / "skip/deep/f");
  make_file(target / "t/f");
  make_file(tmp / "denied/deep/f");
  make_file(tmp / "keep/deep/f");
  EXPECT_TRUE(saw(tmp / "keep/deep/f"));
  settle();
  EXPECT_FALSE(seen.contains(tmp / "skip/deep/f"));
  EXPECT_FALSE(seen.contains(tmp / "link/t/f"));
  EXPECT_FALSE(seen.contains(tmp / "denied/deep/f"));
  // A new folder the filter keeps out is reported but not watched.
  fs::create_directories(tmp / "keep/skip");
  EXPECT_TRUE(saw(tmp / "keep/skip"));
  EXPECT_EQ(watcher->watch_count(), 3u);
}

TEST_F(Watcher, RunningOutOfWatchesFailsTheWholeRoot) {
  fs::create_directories(tmp / "a/b/c/d");
  InotifyOptions options;
  int left = 3;
  options.add_watch = [&left](int fd, const std::string& path, std::uint32_t mask) {
    if (left-- <= 0) {
      errno = ENOSPC;
      return -1;
    }
    return inotify_add_watch(fd, path.c_str(), mask);
  };
  make({}, options);
  auto r = watch(tmp.path());
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().message().find("max_user_watches"), std::string::npos) << r.error().message();
  EXPECT_EQ(watcher->watch_count(), 0u);  // none of the root's watches is kept
  // A root that does not exist, or is a file, cannot be watched at all.
  left = 100;
  EXPECT_FALSE(watch(tmp / "missing"));
  make_file(tmp / "file");
  EXPECT_FALSE(watch(tmp / "file"));
  EXPECT_EQ(watcher->watch_count(), 0u);
  // A stop asked for during the walk gives "cancelled" and keeps nothing.
  auto stopped = watcher->watch_tree(tmp.path(), [] { return true; });
  ASSERT_FALSE(stopped.has_value());
  EXPECT_TRUE(stopped.error().is_cancelled());
  EXPECT_EQ(watcher->watch_count(), 0u);
}

TEST_F(Watcher, WhichRefusalsOfASubfolderFailTheRoot) {
  // Out of watches or kernel memory: the root would be watched in part, so
  // it is not watched at all (the change check covers it). A folder that is
  // denied or vanished meanwhile only leaves that folder out.
  struct Case {
    int err;
    bool root_fails;
  } cases[] = {{ENOSPC, true}, {ENOMEM, true}, {EACCES, false}, {ENOENT, false}};
  fs::create_directories(tmp / "a/b/c");
  fs::create_directories(tmp / "d");
  const std::string refused = tmp / "a/b";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::strerror(c.err));
    InotifyOptions options;
    options.add_watch = [&](int fd, const std::string& path, std::uint32_t mask) {
      if (path == refused) {
        errno = c.err;
        return -1;
      }
      return inotify_add_watch(fd, path.c_str(), mask);
    };
    make({}, options);
    auto r = watch(tmp.path());
    if (c.root_fails) {
      EXPECT_FALSE(r.has_value());
      EXPECT_EQ(watcher->watch_count(), 0u);
    } else {
      ASSERT_TRUE(r.has_value()) << r.error().message();
      EXPECT_EQ(r->folders, 3u);  // the root, a and d; b and what lies below it left out
      EXPECT_EQ(r->skipped, 1u);
      EXPECT_EQ(watcher->watch_count(), 3u);
    }
  }
}

TEST_F(Watcher, RunningOutOfWatchesForANewFolderIsAnError) {
  InotifyOptions options;
  options.add_watch = [](int fd, const std::string& path, std::uint32_t mask) {
    if (last_path_component(path) == "late") {
      errno = ENOMEM;
      return -1;
    }
    return inotify_add_watch(fd, path.c_str(), mask);
  };
  make({}, options);
  ASSERT_TRUE(watch(tmp.path()));
  fs::create_directory(tmp / "late");
  EXPECT_TRUE(saw(tmp / "late"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("max_user_watches"), std::string::npos) << errors[0];
}

TEST_F(Watcher, LostEventsAndForeignRecordsThroughTheHook) {
  fs::create_directories(tmp / "a");
  make();
  ASSERT_TRUE(watch(tmp.path()));
  watcher->inject_records_for_test(inotify_record(-1, IN_Q_OVERFLOW));
  settle();
  EXPECT_TRUE(rescan);
  // Records of unknown watches, an IN_IGNORED of one, and a cut record are
  // passed over without harm.
  std::string junk = inotify_record(999, IN_CREATE, 0, "x") + inotify_record(998, IN_IGNORED);
  std::string cut = inotify_record(1, IN_CREATE, 0, "cut-name");
  junk += cut.substr(0, cut.size() - 4);
  watcher->inject_records_for_test(junk);
  settle();
  EXPECT_TRUE(errors.empty());
  make_file(tmp / "a/after");
  EXPECT_TRUE(saw(tmp / "a/after"));
}

TEST_F(Watcher, DroppingTheWatcherClosesTheChannel) {
  make();
  ASSERT_TRUE(watch(tmp.path()));
  make_file(tmp / "f");
  std::this_thread::sleep_for(100ms);
  watcher.reset();
  EXPECT_TRUE(channel->closed());
  // What was sent before is still there.
  EXPECT_TRUE(saw(tmp / "f", 200ms));
}

}  // namespace
}  // namespace nv
