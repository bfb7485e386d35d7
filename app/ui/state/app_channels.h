#pragma once
// The application object's channels: the search worker with its request and
// result channels, the AppEvent channel every worker answers on, and the
// receiving ends of the one-answer workers (the saved-index loader, a
// live-monitoring start, a drag preparation). The frame update polls every
// receiving end without blocking (ui/app/worker_events.h).
//
// GUI thread only; the sending ends held by workers are their own copies.

#include <memory>

#include "core/actions/drag_paths.h"
#include "core/base/channel.h"
#include "core/jobs/saved_index_loader.h"
#include "core/search/search_worker.h"
#include "ui/state/app_event.h"
#include "ui/state/live_watch.h"

namespace nv {

// The report of a live-monitoring start: the stop flag of the new watch.
using LiveReportChannel = Channel<LiveStopFlag>;

struct AppChannels {
  // The search worker with its request and result channels; lives as long as
  // the object.
  std::unique_ptr<SearchWorker> search_worker;
  EventSender event_sender;  // every worker gets a copy
  std::shared_ptr<AppEventChannel> event_receiver;
  // The saved-index loader's one answer; null once it was taken.
  std::shared_ptr<Channel<LoaderResult>> loader_result;
  // The report of a live-monitoring start under way; null when none is.
  std::shared_ptr<LiveReportChannel> live_status;
  // A running drag preparation; null when none runs.
  std::shared_ptr<DragResultChannel> drag_prepare_result;
};

// Whether the saved-index loader has answered.
inline bool loader_answered(const AppChannels& channels) { return channels.loader_result == nullptr; }

}  // namespace nv
