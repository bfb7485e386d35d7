#pragma once
// The application object's timers: the instants and counters the timers of
// the frame update compare with the clock and the index (ui/state/timers.h
// holds the rules as pure functions).
//
// Plain data; GUI thread.

#include <cstdint>
#include <optional>

#include "ui/state/app_host.h"

namespace nv {

struct AppTimers {
  Instant last_refresh_search;   // last automatic re-run after index changes
  Instant last_progress_search;  // last re-run during an index job
  Instant last_background_save;
  Instant last_mount_read;
  Instant index_job_started;
  std::optional<Instant> last_check_started;  // none before the first check
  std::uint64_t seen_change_count = 0;  // change counter at the last automatic re-run
  std::uint64_t seen_entry_count = 0;   // entry count at the last re-run during an index job
  std::uint64_t job_start_count = 0;    // live entries when the index job started
};

}  // namespace nv
