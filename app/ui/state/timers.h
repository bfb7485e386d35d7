#pragma once
// The timers of the window as pure functions of the clock and the few values
// each one looks at. The frame steps (ui/app/worker_events.h) ask them every frame
// and act on the answer, so every delay here is tested with a made-up clock.
//
// All instants are monotonic; the first intervals count from the construction
// of the application object.

#include <chrono>
#include <cstdint>
#include <optional>

#include "ui/state/app_host.h"

namespace nv {

using namespace std::chrono_literals;

inline constexpr auto kHistoryPause = 1s;               // remember an edited search
inline constexpr auto kLoaderRepaint = 100ms;           // while the loader runs
inline constexpr auto kSearchRepaint = 100ms;           // while a search, save or live start is pending
inline constexpr auto kDragRepaint = 32ms;              // while a drag preparation runs
inline constexpr auto kSplashRepaint = 16ms;            // while the splash waits for the index
inline constexpr auto kSplashLongest = 1500ms;          // the splash goes at the latest then
inline constexpr auto kCheckRepaint = 250ms;            // while a change check runs
inline constexpr auto kRefreshInterval = 5s;            // re-run after live changes, more than this apart
inline constexpr auto kRefreshWaitRepaint = 500ms;
inline constexpr auto kProgressSearchInterval = 1s;     // re-run while an index job adds entries
inline constexpr auto kJobRepaint = 200ms;              // while an index job runs
inline constexpr auto kMountReadInterval = 30s;         // mount list, while idle
inline constexpr auto kBackgroundSaveInterval = 600s;   // unsaved changes, while idle
inline constexpr auto kCheckSchedulerInterval = 300s;   // due-source check, while idle
inline constexpr auto kIdleWake = 30s;                  // a frame now and then so the timers run
inline constexpr auto kUndoRowRepaint = 100ms;          // while the "Excluded ..." row shows

// What a timer asks for in this frame: to act now, or a frame later.
struct TimerStep {
  bool fire = false;
  std::optional<std::chrono::nanoseconds> repaint_after;
  bool operator==(const TimerStep&) const = default;
};

// Time since `then`; zero when the clock seems to have gone back.
std::chrono::nanoseconds elapsed_since(Instant then, Instant now);

// An edited search is remembered once it rested a second while the recent
// searches list is closed; until then a frame is asked for when the second is up.
TimerStep history_pause_step(bool search_edited, bool recent_open, std::optional<Instant> last_edit, Instant now);

// The search runs again after live changes: only with no answer pending and
// the change counter moved, more than 5 s after the last re-run; otherwise a
// frame half a second later while changes wait.
TimerStep refresh_after_changes_step(bool search_pending, std::uint64_t change_count, std::uint64_t seen_change_count,
                                     Instant last_refresh, Instant now);

// The search runs again while an index job adds entries: a real job (flag byte
// 0), no answer pending, the entry count moved, a whole second since the last
// one. A frame 200 ms later in any case.
TimerStep progress_search_step(bool real_job, bool search_pending, std::uint64_t live_count,
                               std::uint64_t seen_entry_count, Instant last_progress, Instant now);

// Idle work.
bool mount_read_due(Instant last_read, Instant now);  // at least 30 whole seconds
bool background_save_due(bool unsaved_changes, bool screenshot_mode, Instant last_save, Instant now);  // > 600 s
bool check_scheduler_tick(std::optional<Instant> last_check_started, Instant now);  // none, or > 300 s

// The splash goes at once when the index is ready, or once 1.5 s have passed
// since it was made; otherwise a frame 16 ms later.
TimerStep splash_drop_step(bool index_ready, Instant splash_started, Instant now);

// Whether the index counts as ready for the splash: the loader answered and
// either no index job runs or the index holds at least one entry slot
// (`entry_slots`, none when the index could not be read without waiting).
bool splash_index_ready(bool loader_answered, bool index_job_running, std::optional<std::uint64_t> entry_slots);

}  // namespace nv
