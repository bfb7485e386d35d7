/*
 * Runs one watch of the index roots on the calling thread by turning the window's inputs into
 * those of the live monitor. Folders the monitor reports as changed go to the applier along with
 * listing seams built from the worker's own data folders. Roots that cannot be watched come back
 * as a count, which becomes a translated notice.
 */
#include "ui/state/live_watch.h"

#include <span>

#include "core/jobs/change_seams.h"
#include "core/live/change_applier.h"
#include "core/live/inotify_watcher.h"
#include "core/live/live_monitor.h"
#include "ui/i18n/tr.h"

namespace nv {

namespace {

class InotifyLiveWatcher final : public LiveWatcher {
 public:
  void run(LiveWatchInputs in) override {
    LiveMonitorInputs m;
    m.roots = std::move(in.roots);
    m.index_path = std::move(in.index_path);
    m.key_text = std::move(in.key_text);
    m.journal = std::move(in.journal);
    // Copied rather than moved, because the apply step below still reads own_data_folders through
    // in.worker.
    m.worker = in.worker;
    m.repaint = in.repaint;
    m.stop = in.stop;
    m.own_data_paths = std::move(in.own_data_paths);
    m.make_watcher = inotify_watcher_factory();
    // The applier keeps the own folders out of what it lists as the scan does
    // (lower-cased), so a re-listed parent never brings them into the index.
    m.apply = [seams = change_seams(in.worker->own_data_folders.get())](
                  const SharedIndex& index, std::span<const std::string> folders, const ExclusionMatcher& matcher,
                  IndexProgress& progress) { return apply_changed_folders(index, folders, matcher, progress, seams); };
    m.on_watching = [events = in.events](std::uint64_t failed) {
      if (failed != 0) events.notice(live_unavailable_notice(failed));
    };
    watch_supervisor_thread(std::move(m));
  }
};

}  // namespace

// The watcher has no fields, so nothing carries over from one watch to the next.
std::shared_ptr<LiveWatcher> standard_live_watcher() { return std::make_shared<InotifyLiveWatcher>(); }

std::string live_unavailable_notice(std::uint64_t failed) {
  return tr_format("Live monitoring unavailable for {failed} sources | F5 or daily check",
                   {{"failed", std::to_string(failed)}});
}

}  // namespace nv
