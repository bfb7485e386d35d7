#pragma once
// The one channel from every worker to the window: what a worker has to say
// (a text for the clipboard, a notice, a report, a preview to open, a check
// history, a mount list, the outcome of an exclusion change) travels as one
// AppEvent, and every send is followed by a repaint request so that the next
// frame drains it (handle_worker_events, ui/app/worker_events.h).
//
// Threads: an EventSender is a cheap copy that any worker may hold and use from
// any thread; the window alone receives. Sending to a window that is gone is
// dropped quietly: the channel outlives both ends.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/channel.h"
#include "core/base/one_answer.h"
#include "core/live/check_history.h"
#include "core/settings/settings.h"

namespace nv {

// The text goes to the clipboard.
struct CopyTextEvent {
  std::string text;
};
// A translated text for the status line.
struct NoticeEvent {
  std::string text;
};
// A translated outcome of a bulk file operation: the status line and the
// message row, which stays until dismissed.
struct ReportEvent {
  std::string text;
};
// The preview window opens on a local file.
struct OpenPreviewEvent {
  std::string path;
};
// The preview window opens on an extracted or downloaded copy, showing the
// name, size and time of the item it came from.
struct OpenPreviewAsEvent {
  std::string path;
  std::string name;
  std::uint64_t size = 0;
  std::int64_t mtime = 0;
};
// A check history for one index; used only while key and path still match the
// settings.
struct CheckHistoryLoadedEvent {
  std::string key;
  std::string index_path;
  CheckHistory history;
};
// The mounted local drives as the mount-list reader found them.
struct MountListEvent {
  std::vector<std::string> mounts;
};
// The exclusions update ended: none, or its error text.
struct ExclusionsAppliedEvent {
  std::optional<std::string> error;
};
// New settings computed for an exclusion request: the settings, the texts it
// excludes joined by ", ", and the selected paths that name a whole source;
// `base` the settings they were computed from, so that what changed since is
// kept (none: the base of the projection shown, if any).
struct ExclusionsComputedEvent {
  Settings settings;
  std::string description;
  std::vector<std::string> sources;
  std::optional<Settings> base;
};

// A bulk file operation asks its yes/no question; the answer (true for Yes)
// goes into `answer`, No when the window closes first.
struct FileQuestionEvent {
  std::string title;
  std::string text;
  SharedAnswer<bool> answer;
};

// In this order, which is the order of their handling rules.
using AppEvent = std::variant<CopyTextEvent, NoticeEvent, ReportEvent, OpenPreviewEvent, OpenPreviewAsEvent,
                              CheckHistoryLoadedEvent, MountListEvent, ExclusionsAppliedEvent,
                              ExclusionsComputedEvent, FileQuestionEvent>;

using AppEventChannel = Channel<AppEvent>;

// A repaint request that any thread may make; may be empty (tests).
using WorkerRepaint = std::function<void()>;

// The sending end every worker gets a copy of: each send asks for a frame.
class EventSender {
 public:
  EventSender() = default;
  EventSender(std::shared_ptr<AppEventChannel> channel, WorkerRepaint repaint)
      : channel_(std::move(channel)), repaint_(std::move(repaint)) {}

  // False when the window has closed the channel (the event is dropped).
  bool send(AppEvent event) const {
    if (!channel_ || !channel_->send(std::move(event))) return false;
    if (repaint_) repaint_();
    return true;
  }
  void notice(std::string text) const { send(NoticeEvent{std::move(text)}); }
  const WorkerRepaint& repaint() const { return repaint_; }

 private:
  std::shared_ptr<AppEventChannel> channel_;
  WorkerRepaint repaint_;
};

}  // namespace nv
