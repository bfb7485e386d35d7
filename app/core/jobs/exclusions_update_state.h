#pragma once
// The window's side of exclusion updates, as plain data: the settings the
// index reflected before the first change not yet applied (the exclusion
// base) and whether an update worker runs.
//
//   idle (no base, not updating)
//     -> change waiting  (remember_exclusion_base, from apply_settings)
//     -> running         (take_exclusion_update starts a worker)
//     -> idle, or change waiting again when the user changed the rules
//        meanwhile      (finish_exclusion_update, on ExclusionsApplied)
//
// A run always goes from the base to the settings current when it starts, so
// several quick changes end in one or two runs. GUI thread only.

#include <optional>

#include "core/settings/settings.h"

namespace nv {

struct ExclusionUpdateState {
  std::optional<Settings> exclusion_base;
  bool exclusions_updating = false;
};

// What keeps a waiting update from starting.
struct ExclusionUpdateBlockers {
  bool index_job_running = false;      // the saved-index loader or an index build
  bool change_check_running = false;
  bool loader_result_pending = false;  // the loader's result has not been taken yet
  bool indexing_paused = false;
  bool save_running = false;  // a background save holds the index file
};

// apply_settings saw the exclusion fields change: keeps a copy of the settings
// before the change unless an earlier change still waits.
void remember_exclusion_base(ExclusionUpdateState& state, const Settings& before_change);

// start_exclusions_update's decision: nothing while an update runs, something
// blocks, or no change waits; otherwise the base is taken (the caller starts
// the worker from it to the current settings) and the state is updating.
std::optional<Settings> take_exclusion_update(ExclusionUpdateState& state, const ExclusionUpdateBlockers& blockers);

// ExclusionsApplied arrived: the state is no longer updating. Gives whether a
// further change waits (the window then keeps live changes on hold and leaves
// the hidden mask in force).
bool finish_exclusion_update(ExclusionUpdateState& state);

}  // namespace nv
