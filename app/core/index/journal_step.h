#pragma once
// The journal step of a save: the last thing save_index_job() and the scan's
// saves do is have the change tracking write its journal side file
// (index.journal) for the index file and key just saved, bound to that very
// index.bin by its length and time.
//
// The step is a function object, so the index layer does not know the change
// tracking: core/live/journal_state.h makes the real one (journal_step()) from
// the window's JournalState. An empty step writes no journal.
//
// Threads: the step takes the journal state's own mutex itself. Callers run it
// with no index lock held (the journal mutex is never held together with one).

#include <functional>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace nv {

using JournalStep = std::function<Result<void>(const std::string& index_path, std::string_view key_text)>;

}  // namespace nv
