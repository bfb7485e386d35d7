/*
 * Decides from instants and a few values whether a timer is due and, for some, when the next frame
 * is needed. Nothing is stored here: the caller keeps the last instants and seen counts and must
 * update them after acting, or the same step fires again. All waiting times go through
 * elapsed_since, so a clock that steps back counts as no time waited.
 */
#include "ui/state/timers.h"

namespace nv {

std::chrono::nanoseconds elapsed_since(Instant then, Instant now) {
  return now > then ? std::chrono::nanoseconds(now - then) : std::chrono::nanoseconds(0);
}

TimerStep history_pause_step(bool search_edited, bool recent_open, std::optional<Instant> last_edit, Instant now) {
  if (!search_edited || recent_open || !last_edit) return {};
  const auto waited = elapsed_since(*last_edit, now);
  if (waited >= kHistoryPause) return {.fire = true, .repaint_after = std::nullopt};
  // Asks only for the rest of the pause: after 400 ms of quiet the next frame comes in 600 ms.
  return {.repaint_after = std::chrono::nanoseconds(kHistoryPause) - waited};
}

TimerStep refresh_after_changes_step(bool search_pending, std::uint64_t change_count, std::uint64_t seen_change_count,
                                     Instant last_refresh, Instant now) {
  if (change_count == seen_change_count) return {};
  // Exactly 5 seconds is still too early. While a search is pending the changes are not lost, as
  // the counts keep differing until the caller updates the seen one.
  if (!search_pending && elapsed_since(last_refresh, now) > kRefreshInterval) return {.fire = true, .repaint_after = std::nullopt};
  return {.repaint_after = kRefreshWaitRepaint};
}

TimerStep progress_search_step(bool real_job, bool search_pending, std::uint64_t live_count,
                               std::uint64_t seen_entry_count, Instant last_progress, Instant now) {
  // Tests for a different count, not a larger one, so a shrinking index also triggers a search.
  const bool fire = real_job && !search_pending && live_count != seen_entry_count &&
                    elapsed_since(last_progress, now) >= kProgressSearchInterval;
  return {.fire = fire, .repaint_after = kJobRepaint};
}

bool mount_read_due(Instant last_read, Instant now) {
  // Rounds down to whole seconds: 29.9 s counts as 29 and is not due, 30.0 s is.
  return std::chrono::floor<std::chrono::seconds>(elapsed_since(last_read, now)) >= kMountReadInterval;
}

bool background_save_due(bool unsaved_changes, bool screenshot_mode, Instant last_save, Instant now) {
  return unsaved_changes && !screenshot_mode && elapsed_since(last_save, now) > kBackgroundSaveInterval;
}

bool check_scheduler_tick(std::optional<Instant> last_check_started, Instant now) {
  return !last_check_started || elapsed_since(*last_check_started, now) > kCheckSchedulerInterval;
}

TimerStep splash_drop_step(bool index_ready, Instant splash_started, Instant now) {
  if (index_ready || elapsed_since(splash_started, now) >= kSplashLongest) return {.fire = true, .repaint_after = std::nullopt};
  return {.repaint_after = kSplashRepaint};
}

bool splash_index_ready(bool loader_answered, bool index_job_running, std::optional<std::uint64_t> entry_slots) {
  // An unknown slot count is treated as zero and keeps the splash waiting during an index job.
  // With no job running, even an empty index is ready.
  return loader_answered && (!index_job_running || entry_slots.value_or(0) > 0);
}

}  // namespace nv
