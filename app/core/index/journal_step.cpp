/*
 * Creates the shared journal state and forwards a save to its writer, succeeding without writing
 * when none is set.
 */
#include "core/index/journal_step.h"

namespace nv {

SharedJournalState new_journal_state() { return std::make_shared<Guarded<JournalState>>(); }

Result<void> save_source_journal(JournalState& state, const std::string& index_path, std::string_view key_text) {
  if (!state.writer) return {};
  return state.writer(index_path, key_text);
}

}  // namespace nv
