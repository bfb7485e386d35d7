/*
 * Supplies a live watcher whose run returns at once, so no folder is watched.
 */
#include "ui/app/live_watch.h"

namespace nv {

namespace {

class NoLiveWatcher final : public LiveWatcher {
 public:
  void run(LiveWatchInputs) override {}
};

}  // namespace

std::shared_ptr<LiveWatcher> standard_live_watcher() { return std::make_shared<NoLiveWatcher>(); }

}  // namespace nv
