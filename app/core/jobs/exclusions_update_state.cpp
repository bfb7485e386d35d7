/*
 * Tracks rule changes between the window and the update worker: a change stores a base, a start
 * takes it, a finish tells whether another one waits.
 */
#include "core/jobs/exclusions_update_state.h"

namespace nv {

void remember_exclusion_base(ExclusionUpdateState& state, const Settings& before_change) {
  if (!state.exclusion_base) state.exclusion_base = clone_settings(before_change);
}

std::optional<Settings> take_exclusion_update(ExclusionUpdateState& state, const ExclusionUpdateBlockers& blockers) {
  if (state.exclusions_updating || blockers.index_job_running || blockers.change_check_running ||
      blockers.loader_result_pending || blockers.indexing_paused || blockers.save_running ||
      !state.exclusion_base)
    return std::nullopt;
  std::optional<Settings> base = std::move(state.exclusion_base);
  // A moved-from optional still holds a value, so without the reset the base would count as
  // waiting.
  state.exclusion_base.reset();
  state.exclusions_updating = true;
  return base;
}

bool finish_exclusion_update(ExclusionUpdateState& state) {
  state.exclusions_updating = false;
  return state.exclusion_base.has_value();
}

}  // namespace nv
