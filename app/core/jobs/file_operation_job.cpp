/*
 * Runs one copy, move, trash or export of the selected entries and ends in a single message.
 * Export writes the paths held in the index to a chosen file. The other operations refuse
 * unsuitable selections, validate the paths, ask for a folder or a confirmation, act on disk, and
 * then list the touched folders again so that the index follows. The index read lock is not held
 * while the user is being asked.
 */
#include "core/jobs/file_operation_job.h"

#include <chrono>
#include <mutex>
#include <vector>

#include "core/base/translate.h"
#include "core/index/entry_names.h"
#include "core/index/index_store.h"
#include "core/live/change_applier.h"

namespace nv {

namespace {

using namespace std::chrono_literals;

// How often a wait for the user looks at the window's stop flag.
constexpr auto kStopPoll = 50ms;

// A request without a stop flag never counts as stopping, so its waits end only with an answer.
bool stopping(const FileOperationRequest& r) { return r.stop && r.stop->load(); }

const char* action_word(FileOperation op) {
  switch (op) {
    case FileOperation::copy: return tr_key("Copy");
    case FileOperation::move: return tr_key("Move");
    case FileOperation::trash: return tr_key("Delete");
    case FileOperation::export_txt: break;
  }
  return "";
}

// Asks the chooser and waits for its answer; the window closing closes the
// request (its dialog goes away) and the answer is a cancel.
ChooserAnswer choose(const FileOperationRequest& r, const ChooserQuestion& question) {
  if (!r.chooser) return {ChooserOutcome::unavailable, {}, chooser_unavailable_message({})};
  std::shared_ptr<ChooserRequest> request = r.chooser->ask(question, r.repaint);
  for (;;) {
    // The answer is tested before the stop flag, so one given just as the window closes still
    // counts.
    if (auto answer = request->answer()->wait_for(kStopPoll)) return *answer;
    if (stopping(r)) {
      request->close();
      // This last wait is bounded, so a chooser that never answers its closed request cannot hold
      // the thread for good.
      return request->answer()->wait_for(2s).value_or(ChooserAnswer{});
    }
  }
}

// The question's answer; No when the window closes or nobody can ask.
bool confirmed(const FileOperationRequest& r, const std::string& title, const std::string& text) {
  if (!r.ask) return false;
  SharedAnswer<bool> answer = r.ask(title, text);
  if (!answer) return false;
  for (;;) {
    if (auto yes = answer->wait_for(kStopPoll)) return *yes;
    if (stopping(r)) {
      answer->give(false);
      return false;
    }
  }
}

// Asks for the target before taking the index lock, so an open dialog does not hold up index
// writers. The ids are collected first, then handed out one path per callback call until next
// reaches their number: with three ids, three calls give a line and a fourth returns false.
std::string export_selection(const FileOperationRequest& r) {
  ChooserQuestion q;
  q.kind = ChooserKind::save_file;
  q.title = translate_format("Export selected paths", {});
  q.filters = {{translate_format("Text file", {}), {"*.txt"}}};
  q.proposed_name = "selected-files.txt";
  q.parent_window = r.parent_window;
  const ChooserAnswer answer = choose(r, q);
  if (answer.outcome == ChooserOutcome::unavailable) return answer.message;
  if (answer.outcome != ChooserOutcome::chosen) return translate_format("Export cancelled", {});

  // One state of the index for the whole file; writers wait meanwhile.
  auto lock = r.index->read();
  const IndexStore& store = *lock;
  std::vector<EntryId> ids;
  if (r.walk_selection) r.walk_selection(store, [&](EntryId id) { ids.push_back(id); });
  std::size_t next = 0;
  auto written = export_paths_to_file(answer.path, [&](std::string& line) {
    if (next >= ids.size()) return false;
    line = entry_path(store, ids[next++]);
    return true;
  });
  if (!written) return translate_format("Export failed: {e}", {{"e", written.error().message()}});
  const std::string count = std::to_string(*written);
  const std::string shown = isolate_value(answer.path);
  return translate_format("Exported {count} paths to {path}", {{"count", count}, {"path", shown}});
}

// The selection as full paths, or the refusal: members of compressed files
// and server items are refused as a whole.
std::expected<std::vector<std::string>, std::string> selected_local_paths(const FileOperationRequest& r) {
  auto lock = r.index->read();
  const IndexStore& store = *lock;
  std::vector<EntryId> ids;
  if (r.walk_selection) r.walk_selection(store, [&](EntryId id) { ids.push_back(id); });
  // The whole selection is tested for archive members before any server test, so a selection
  // holding both kinds gets the compressed-file message.
  for (EntryId id : ids)
    if (enclosing_archive(store, id))
      return std::unexpected(
          translate_format("Items inside a compressed file cannot be copied, moved, deleted or excluded", {}));
  for (EntryId id : ids)
    if (entry_root_is_server(store, id))
      return std::unexpected(translate_format("Items on a server cannot be copied, moved, deleted or excluded", {}));
  std::vector<std::string> paths;
  paths.reserve(ids.size());
  for (EntryId id : ids) paths.push_back(entry_path(store, id));
  return paths;
}

std::string copy_move_or_trash(const FileOperationRequest& r) {
  auto selected = selected_local_paths(r);
  if (!selected) return selected.error();
  auto cleaned = validate_operation_paths(*selected);
  if (!cleaned) return cleaned.error();
  if (cleaned->empty()) return translate_format("The selected items are no longer available.", {});

  std::string destination;
  if (r.operation == FileOperation::trash) {
    // Counts the validated paths, not the raw selection, so the question matches what the
    // operation is given.
    const std::string count = std::to_string(cleaned->size());
    if (!confirmed(r, translate_format("Delete selected items?", {}),
                   translate_format("Move {count} selected files or folders, including folder contents, to Trash?",
                                    {{"count", count}})))
      return translate_format("Delete cancelled", {});
  } else {
    ChooserQuestion q;
    q.kind = ChooserKind::choose_folder;
    q.title = translate_format(r.operation == FileOperation::copy ? "Copy to..." : "Move to...", {});
    q.parent_window = r.parent_window;
    const ChooserAnswer answer = choose(r, q);
    if (answer.outcome == ChooserOutcome::unavailable) return answer.message;
    if (answer.outcome != ChooserOutcome::chosen) return translate_format("File operation cancelled", {});
    destination = answer.path;
  }

  const FileOperationOutcome outcome =
      run_file_operation(r.operation, *cleaned, destination, r.stop.get(), r.hooks);
  // Whatever the outcome, the index shows what was done.
  if (r.shared) relist_touched_folders(*r.shared, outcome.touched_folders);
  if (outcome.failure) return *outcome.failure;
  return translate_format("{action} finished", {{"action", translate_format(action_word(r.operation), {})}});
}

}  // namespace

// Brings the index in line with the folders an operation touched and gives the number of changes.
// When that cannot be done now, because indexing is paused, live changes are on hold, a needed
// part is absent or the apply fails, it raises full_check_requested and returns 0. An empty list
// returns 0 without requesting a check.
std::uint64_t relist_touched_folders(IndexWorkerShared& shared, const std::vector<std::string>& folders) {
  if (folders.empty()) return 0;
  // Tested ahead of update_lock so that a hold already in force returns at once, instead of
  // waiting behind an exclusions update that keeps the lock for its whole run.
  const bool paused = shared.progress && shared.progress->paused && shared.progress->paused->load();
  if (paused || shared.hold_live_changes.load()) {
    shared.full_check_requested.store(true);
    return 0;
  }
  std::lock_guard update(shared.update_lock);
  // Another job may have taken the index since the test above.
  if (shared.hold_live_changes.load()) {
    shared.full_check_requested.store(true);
    return 0;
  }
  // Fetched only once the lock is held: values read before the wait could be ones another job has
  // since replaced.
  const SharedIndex index = shared.index.get();
  const std::shared_ptr<const ExclusionMatcher> matcher = shared.matcher.get();
  if (!index || !matcher || !shared.progress) {
    shared.full_check_requested.store(true);
    return 0;
  }
  auto changed = apply_changed_folders(index, folders, *matcher, *shared.progress);
  if (!changed) {
    shared.full_check_requested.store(true);
    return 0;
  }
  if (changed->changes > 0) note_index_change(shared);
  // What could not be listed goes to a check of every source.
  if (changed->unavailable > 0) shared.full_check_requested.store(true);
  // Partial work counts: 5 changes with 1 folder unavailable note the index change, request the
  // check and return 5.
  return changed->changes;
}

void file_operation_thread(FileOperationRequest request) {
  std::string message;
  if (request.operation == FileOperation::export_txt)
    message = export_selection(request);
  else
    message = copy_move_or_trash(request);
  if (request.report) request.report(std::move(message));
  // Lowered after the message is handed over, so whoever sees busy fall knows the report was
  // already made; the repaint follows both.
  if (request.busy) request.busy->store(false);
  if (request.repaint) request.repaint();
}

}  // namespace nv
