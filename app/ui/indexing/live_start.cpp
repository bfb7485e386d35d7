/*
 * Starts a live watch of the indexed folders and keeps it stoppable from the moment it is asked
 * for. The caller's thread gathers settings copies and shared handles; a worker then installs them
 * in the live workers' state, runs the watcher on a second thread and sends its stop flag through
 * a channel. The window keeps only a wrapped end of that channel, so dropping `live_status` also
 * stops a watch whose flag has not been collected yet.
 */
#include "ui/indexing/live_start.h"

#include <system_error>
#include <thread>

#include "core/base/paths.h"
#include "core/base/user_folders.h"
#include "core/settings/index_sources.h"
#include "core/settings/settings_matcher.h"
#include "ui/i18n/tr.h"
#include "ui/indexing/index_job_handles.h"
#include "ui/indexing/index_jobs.h"
#include "ui/state/main_app.h"

namespace nv {

std::shared_ptr<Channel<LiveStopFlag>> window_end_of(std::shared_ptr<Channel<LiveStopFlag>> channel) {
  // The pointer is read before the lambda takes over `channel`. The deleter frees nothing itself
  // but holds the original owner, so the channel is still alive when it is closed, even if the
  // worker has let go of its copy.
  Channel<LiveStopFlag>* raw = channel.get();
  return std::shared_ptr<Channel<LiveStopFlag>>(raw, [channel = std::move(channel)](Channel<LiveStopFlag>* c) {
    // Closing comes before draining: a report sent between a drain and a later close would stay
    // queued with its flag never raised.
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
  // `live_status` is empty at this point, so what this ends is a watch whose flag already reached
  // `live_stop`.
  stop_live_monitoring(app);

  auto channel = std::make_shared<Channel<LiveStopFlag>>();
  LiveStartInputs in;
  in.report = channel;
  in.matcher = build_exclusion_matcher(app.settings);
  in.own_data_folders = own_data_folders(app.settings);
  in.roots = index_roots(app.settings, w.mount_list);
  in.handles = index_job_handles(app);
  in.watcher = app.jobs.live_watcher;
  if (!start_app_worker(app.threads, [in = std::move(in)]() mutable { live_monitor_start_thread(std::move(in)); })) {
    app.window.notice = thread_refused_notice();
    return;
  }
  // Set only once the thread has started, because a filled `live_status` makes the next start
  // return early. A flag the worker has sent by now is already queued in this same channel.
  app.channels.live_status = window_end_of(std::move(channel));
}

void live_monitor_start_thread(LiveStartInputs in) {
  IndexJobHandles& h = in.handles;
  // The watch finds the inputs of this start before it exists.
  h.worker->index.set(h.index);
  h.worker->matcher.set(std::make_shared<const ExclusionMatcher>(std::move(in.matcher)));
  h.worker->own_data_folders.set(std::move(in.own_data_folders));

  // The count of an earlier watch no longer holds; this watch counts its own
  // roots and says so itself once they are watched.
  h.worker->watch_failed_count.store(0);

  auto stop = std::make_shared<std::atomic<bool>>(false);
  std::thread watch;
  if (in.watcher) {
    std::vector<std::string> own_paths{parent_folder(h.index_path), settings_dir()};
    LiveWatchInputs watch_in{std::move(in.roots), h.index_path, h.key_text, h.journal,
                             h.worker,           h.events.repaint(), stop, h.save_lock,
                             std::move(own_paths), h.events};
    try {
      watch = std::thread([watcher = in.watcher, watch_in = std::move(watch_in)]() mutable {
        watcher->run(std::move(watch_in));
      });
    } catch (const std::system_error&) {
      stop->store(true);
      h.events.notice(std::string(tr("Live monitoring unavailable; use F5 or the daily check")));
    }
  }
  // A window that no longer waits for this report (it closed its end) gets
  // nothing: the watch ends at once.
  if (!in.report->send(stop)) stop->store(true);
  // The repaint follows the send, so the frame it causes can find the report.
  if (h.events.repaint()) h.events.repaint()();
  // Destroying a joinable std::thread ends the program, so the watch is joined here. Without a
  // watcher, or when its thread was refused, there is nothing to join.
  if (watch.joinable()) watch.join();
}

}  // namespace nv
