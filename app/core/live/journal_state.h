#pragma once
// JournalState: the window's record of the journal side file (journal_file.h):
// which index.bin and key it was last loaded for, the cursors as loaded, and
// the cursors to write next. Every save of the index (the index build, the
// save job, the change check, the exit save) ends by writing the side file
// from it, so index.journal always belongs to the index.bin beside it.
//
// On this platform no source has a change journal (open_volume_journal always
// fails), so no cursor is ever recorded: the state only carries what an
// existing file holds and writes it back.
//
// Threads: one state per window, shared behind its own mutex
// (SharedJournalState) by the change check, live monitoring, the index build
// and the saves. Every function taking a JournalState& expects the caller to
// hold that mutex (journal_step's step takes it itself). The mutex is never
// held together with an index lock. After a scan the step runs with no
// position to record (none exists here); the scan's storage reports its
// failure as "Could not save journal position: {e}".

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/guarded.h"
#include "core/base/result.h"
#include "core/index/journal_step.h"
#include "core/live/journal_file.h"

namespace nv {

struct JournalState {
  std::optional<std::string> loaded_index_path;  // the index.bin whose side file was loaded last
  std::string loaded_key;
  JournalCursors loaded;   // as in the file
  JournalCursors current;  // to be written next
};

using SharedJournalState = std::shared_ptr<Guarded<JournalState>>;

// A new state, loaded for no index.
SharedJournalState new_journal_state();

// The journal of one volume: always "NTFS journals require Windows" here, so
// every source is checked and watched in full.
Result<JournalCursor> open_volume_journal(std::string_view source);

// The cursor stored for the source's volume; none for a source without a
// volume name (every source of this platform).
std::optional<JournalCursor> journal_cursor_for_source(const JournalCursors& cursors, std::string_view source);

// Stores the cursor under the source's volume name unless one is stored
// already or the source has no volume name.
void record_journal_position(JournalState& state, std::string_view source, const JournalCursor& cursor);

// Reads the side file into both cursor maps, unless the state was last loaded
// for this index path (compared component by component) and key.
void load_source_journal(JournalState& state, const std::string& index_path, std::string_view key_text);

// load_source_journal, then writes the current cursors; on success they
// become the loaded ones.
Result<void> save_source_journal(JournalState& state, const std::string& index_path, std::string_view key_text);

// The journal step of the saves (journal_step.h) over this state: takes its
// mutex and runs save_source_journal. A null state gives an empty step.
JournalStep journal_step(SharedJournalState state);

}  // namespace nv
