#pragma once
// The bulk file operation's worker: asks the user for the target (the
// desktop's file chooser, or the yes/no question the window draws), runs the
// plain step (core/actions/file_operations.h), lists the touched folders
// into the index again, and ends with one report.
//
// Contract:
//   - The window sets `busy` before it starts the worker; the worker clears it
//     as its very last step, after the report was sent, whatever happened.
//   - The index read lock is held while the selection is collected (and, for
//     Export, while the file is written), never while a dialog is open or
//     files are copied.
//   - The touched folders are re-listed once each under
//     `IndexWorkerShared::update_lock`, so live monitoring never applies
//     changes at the same time; a batch that changed the index is recorded
//     with note_index_change (the exit save depends on it). When indexing is
//     paused, another job holds the index (hold_live_changes), or the listing
//     fails, the full-check request is raised instead; when some folder could
//     not be listed, what could be is applied and the request raised too.
//   - When `stop` is raised (the window closes), an open chooser request is
//     closed and counts as a cancel, an unanswered question counts as No, and
//     a copy or move stops between two entries.
//
// Threads: the body runs on a worker thread of the window's set and touches
// only its request.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "core/actions/file_chooser.h"
#include "core/actions/file_operations.h"
#include "core/base/one_answer.h"
#include "core/index/job_state.h"
#include "core/index/shared_index.h"

namespace nv {

class IndexStore;

// Calls `use` with every selected entry in row order (rows past the end and
// removed entries skipped). The worker calls it under the index read lock.
using SelectionWalk = std::function<void(const IndexStore&, const std::function<void(EntryId)>& use)>;

// Puts the yes/no question before the user; its answer (true for Yes) lands
// in the returned slot. Called once, from the worker.
using AskQuestion = std::function<SharedAnswer<bool>(const std::string& title, const std::string& text)>;

struct FileOperationRequest {
  FileOperation operation = FileOperation::export_txt;
  SharedIndex index;
  std::shared_ptr<IndexWorkerShared> shared;
  SelectionWalk walk_selection;
  std::shared_ptr<FileChooser> chooser;
  std::string parent_window;  // for the chooser ("x11:..."), may be empty
  AskQuestion ask;
  std::shared_ptr<std::atomic<bool>> busy;
  std::shared_ptr<std::atomic<bool>> stop;
  // Sends the final message to the window (which shows it as notice and as
  // dismissable message) and asks for a frame.
  std::function<void(std::string message)> report;
  std::function<void()> repaint;
  FileOperationHooks hooks;  // tests only
};

// The worker body: runs the operation to its one report.
void file_operation_thread(FileOperationRequest request);

// Lists `folders` into the index again as the contract above says; the number
// of changed entries (0 when the full-check request was raised instead).
std::uint64_t relist_touched_folders(IndexWorkerShared& shared, const std::vector<std::string>& folders);

}  // namespace nv
