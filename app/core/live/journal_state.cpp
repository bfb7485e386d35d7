/*
 * Holds the cursors in memory between reading and writing the side file. Loading fills both maps,
 * recording adds to the current one, and saving loads if needed, writes the current map and then
 * makes it the loaded one.
 */
#include "core/live/journal_state.h"

#include "core/scan/mounts.h"

namespace nv {

SharedJournalState new_journal_state() { return std::make_shared<Guarded<JournalState>>(); }

Result<JournalCursor> open_volume_journal(std::string_view) {
  return fail(IoError::other("NTFS journals require Windows"));
}

std::optional<JournalCursor> journal_cursor_for_source(const JournalCursors& cursors, std::string_view source) {
  const auto volume = volume_root_name(source);
  if (!volume) return std::nullopt;
  const auto it = cursors.find(*volume);
  if (it == cursors.end()) return std::nullopt;
  return it->second;
}

void record_journal_position(JournalState& state, std::string_view source, const JournalCursor& cursor) {
  if (const auto volume = volume_root_name(source)) state.current.try_emplace(*volume, cursor);
}

void load_source_journal(JournalState& state, const std::string& index_path, std::string_view key_text) {
  // A matching path and key skip the read even after index.bin was replaced: the side file is then
  // still bound to the old length and time and would read as empty, losing the cursors held here.
  if (state.loaded_index_path && PathSet::normalize(*state.loaded_index_path) == PathSet::normalize(index_path) &&
      state.loaded_key == key_text)
    return;
  state.loaded = read_journal_sidecar(index_path, key_text);
  state.current = state.loaded;
  state.loaded_index_path = index_path;
  state.loaded_key = std::string(key_text);
}

Result<void> save_source_journal(JournalState& state, const std::string& index_path, std::string_view key_text) {
  load_source_journal(state, index_path, key_text);
  if (auto r = write_journal_sidecar(state.current, index_path, key_text); !r) return r;
  state.loaded = state.current;
  return {};
}

JournalStep journal_step(SharedJournalState state) {
  if (!state) return {};
  // The step shares ownership of the state and keeps it locked until the file is written.
  return [state = std::move(state)](const std::string& index_path, std::string_view key_text) {
    auto s = state->lock();
    return save_source_journal(*s, index_path, key_text);
  };
}

}  // namespace nv
