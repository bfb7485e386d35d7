#pragma once
// The journal step of a save: the last thing save_index_job() does is have the
// change tracking write its journal side file (index.journal) for the index
// file and key just saved.
//
// Until the change tracking exists this is a stand-in: JournalState carries
// an optional writer (a function object) that stands for the real side file;
// without one the step succeeds and writes nothing. Tests set a writer to see
// when the step runs and to make it fail.
//
// Threads: the state is shared behind its own mutex (SharedJournalState); the
// caller of save_source_journal() holds it, and never takes an index lock
// while it does.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/base/guarded.h"
#include "core/base/result.h"

namespace nv {

struct JournalState {
  std::function<Result<void>(const std::string& index_path, std::string_view key_text)> writer;
};

using SharedJournalState = std::shared_ptr<Guarded<JournalState>>;

// A new state without a writer.
SharedJournalState new_journal_state();

// Writes the journal side file for `index_path` and `key_text`: success or
// the writer's error. REQUIRES: the state's mutex.
Result<void> save_source_journal(JournalState& state, const std::string& index_path, std::string_view key_text);

}  // namespace nv
