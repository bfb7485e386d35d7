#include "ui/indexing/live_start.h"

#include <system_error>
#include <thread>

#include "core/base/paths.h"
#include "core/base/user_folders.h"
#include "core/settings/index_key.h"
#include "core/settings/index_sources.h"
#include "core/settings/settings_matcher.h"
#include "ui/i18n/tr.h"
#include "ui/indexing/index_job_handles.h"
#include "ui/indexing/index_jobs.h"
#include "ui/state/main_app.h"

namespace nv {

std::shared_ptr<Channel<LiveStopFlag>> window_end_of(std::shared_ptr<Channel<LiveStopFlag>> channel) {
  Channel<LiveStopFlag>* raw = channel.get();
  return std::shared_ptr<Channel<LiveStopFlag>>(raw, [channel = std::move(channel)](Channel<LiveStopFlag>* c) {
    c->close();
    for (LiveStopFlag& flag : c->drain()) {
      if (flag) flag->store(true);
    }
  });
}

void stop_live_monitoring(MainApp& app) {
  if (app.jobs.live_stop) app.jobs.live_stop->store(true);
  app.jobs.live_stop.reset();
  app.channels.live_status.reset();
}

void start_live_monitoring(MainApp& app, AppHost&) {
  const WindowState& w = app.window;
  if (app.settings.indexing_paused || app.channels.live_status || app.demo_mode || w.exclusion_update_running ||
      w.pending_exclusion_update || w.first_run_setup_open()) {
    return;
  }
  stop_live_monitoring(app);

  auto channel = std::make_shared<Channel<LiveStopFlag>>();
  LiveStartInputs in;
  in.report = channel;
  in.matcher = build_exclusion_matcher(app.settings);
  in.own_data_folders = own_data_folders(app.settings);
  in.roots = index_roots(app.settings, w.mount_list);
  IndexJobHandles h = index_job_handles(app);
  in.index_path = std::move(h.index_path);
  in.key_text = std::move(h.key_text);
  in.worker = std::move(h.worker);
  in.index = std::move(h.index);
  in.journal = std::move(h.journal);
  in.save_lock = std::move(h.save_lock);
  in.watcher = app.jobs.live_watcher;
  in.events = std::move(h.events);
  if (!start_app_worker(app.threads, [in = std::move(in)]() mutable { live_monitor_start_thread(std::move(in)); })) {
    app.window.notice = thread_refused_notice();
    return;
  }
  app.channels.live_status = window_end_of(std::move(channel));
}

void live_monitor_start_thread(LiveStartInputs in) {
  // The watch finds the inputs of this start before it exists.
  in.worker->index.set(in.index);
  in.worker->matcher.set(std::make_shared<const ExclusionMatcher>(std::move(in.matcher)));
  in.worker->own_data_folders.set(std::move(in.own_data_folders));

  // The count of an earlier watch no longer holds; this watch counts its own
  // roots and says so itself once they are watched.
  in.worker->watch_failed_count.store(0);

  auto stop = std::make_shared<std::atomic<bool>>(false);
  std::thread watch;
  if (in.watcher) {
    std::vector<std::string> own_paths{parent_folder(in.index_path), settings_dir()};
    LiveWatchInputs watch_in{std::move(in.roots), in.index_path,  in.key_text,          in.journal,
                             in.worker,           in.events.repaint(), stop,            in.save_lock,
                             std::move(own_paths), in.events};
    try {
      watch = std::thread([watcher = in.watcher, watch_in = std::move(watch_in)]() mutable {
        watcher->run(std::move(watch_in));
      });
    } catch (const std::system_error&) {
      stop->store(true);
      in.events.notice(std::string(tr("Live monitoring unavailable; use F5 or the daily check")));
    }
  }
  // A window that no longer waits for this report (it closed its end) gets
  // nothing: the watch ends at once.
  if (!in.report->send(stop)) stop->store(true);
  if (in.events.repaint()) in.events.repaint()();
  if (watch.joinable()) watch.join();
}

}  // namespace nv
