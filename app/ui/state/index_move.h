#pragma once
// Moving the saved index when the setting index_folder changes: index.bin is
// written at the new place from the loaded index, its side files go with it
// (index.checks and index.exclusions copied over, index.sources written again
// for the new file, index.key and
// index.journal written by the save), and once all of that is there the files
// at the old place are removed. A move that fails removes what it created at
// the new place and leaves the old files as they were; the window then puts
// the old folder back into the settings (ui/indexing/apply_settings.h).
//
// Threads: `move_index_thread` runs on its own thread with copies and shared
// handles; it holds save_lock for the whole move, so it never overlaps another
// save of the index. The window polls `IndexMove` (finished, then error).

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/base/guarded.h"
#include "core/base/result.h"
#include "core/index/journal_step.h"
#include "core/index/shared_index.h"
#include "core/live/journal_state.h"
#include "ui/state/app_event.h"

namespace nv {

// What the window polls.
struct IndexMove {
  std::string old_folder;  // the setting index_folder before the change
  std::string new_folder;  // and after it
  std::atomic<bool> finished{false};
  Guarded<std::optional<std::string>> error;  // set when the move failed
};

struct IndexMoveInputs {
  std::string old_path;  // index.bin before and after the change
  std::string new_path;
  std::string key_text;
  SharedIndex index;
  std::shared_ptr<std::mutex> save_lock;
  SharedJournalState journal;
  EventSender events;
  std::shared_ptr<IndexMove> state;
};

// Writes the index at `new_path` with its side files and removes the old ones.
// Nothing happens when both paths name the same file.
Result<void> move_saved_index(const SharedIndex& index, const std::string& old_path, const std::string& new_path,
                              std::string_view key_text, const JournalStep& journal);

// The thread: under save_lock, move_saved_index; a failure is the notice
// "Could not move the index: {e}". Sets the state's error and finished flag
// and asks for a frame.
void move_index_thread(IndexMoveInputs in);

}  // namespace nv
