#pragma once
// A FolderWatcher for tests of live monitoring: it touches no file system.
// The test holds a FakeWatchWorld, hands its factory() to the code under
// test, tells it which roots fail, and sends the messages a real watcher
// would send. Dropping the watcher closes its channel, as a real one does.
//
// Threads: any; the world's state sits behind its own mutex.

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/live/folder_watcher.h"

namespace nv {

class FakeWatchWorld : public std::enable_shared_from_this<FakeWatchWorld> {
 public:
  // Roots whose watch_tree fails.
  void fail_root(std::string root) {
    std::lock_guard lk(mu_);
    failing_.insert(std::move(root));
  }
  // The factory refuses to make a watcher.
  void refuse_watchers() {
    std::lock_guard lk(mu_);
    refuse_ = true;
  }

  // Sends into the channel of the newest watcher; false when there is none
  // or it was dropped.
  bool send(WatchMessage message) {
    std::lock_guard lk(mu_);
    return channel_ && channel_->send(std::move(message));
  }

  std::vector<std::string> watched_roots() const {
    std::lock_guard lk(mu_);
    return watched_;
  }
  int watchers_made() const {
    std::lock_guard lk(mu_);
    return made_;
  }
  int watchers_alive() const {
    std::lock_guard lk(mu_);
    return alive_;
  }

  WatcherFactory factory() {
    return [world = shared_from_this()](std::shared_ptr<WatchChannel> out,
                                        WatchFolderFilter) -> Result<std::unique_ptr<FolderWatcher>> {
      std::lock_guard lk(world->mu_);
      if (world->refuse_) return fail(IoError::other("inotify: too many open files"));
      world->channel_ = out;
      world->made_ += 1;
      world->alive_ += 1;
      return std::unique_ptr<FolderWatcher>(new Watcher(world, std::move(out)));
    };
  }

 private:
  class Watcher final : public FolderWatcher {
   public:
    Watcher(std::shared_ptr<FakeWatchWorld> world, std::shared_ptr<WatchChannel> out)
        : world_(std::move(world)), out_(std::move(out)) {}
    ~Watcher() override {
      out_->close();
      std::lock_guard lk(world_->mu_);
      world_->alive_ -= 1;
    }
    Result<WatchTreeReport> watch_tree(const std::string& root, const std::function<bool()>& stopping) override {
      if (stopping && stopping()) return fail(IoError::cancelled());
      std::lock_guard lk(world_->mu_);
      if (world_->failing_.contains(root)) return fail(IoError::not_found(root + ": cannot be watched"));
      world_->watched_.push_back(root);
      return WatchTreeReport{1, 0};
    }

   private:
    std::shared_ptr<FakeWatchWorld> world_;
    std::shared_ptr<WatchChannel> out_;
  };

  mutable std::mutex mu_;
  std::set<std::string> failing_;
  bool refuse_ = false;
  std::shared_ptr<WatchChannel> channel_;
  std::vector<std::string> watched_;
  int made_ = 0;
  int alive_ = 0;
};

}  // namespace nv
