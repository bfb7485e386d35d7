/*
 * Hides excluded rows in the shown result at once and can put them back. A projection first saves
 * the rows and settings in a snapshot, then builds a mask from marked entries and their parents,
 * filters the shown ids through it and rebuilds the rows. The snapshot waits in `projection` until
 * it is either restored or moved into the undo offer, which also keeps the settings from before
 * and after the exclusion. Filtering replaces the shown ids, so emptying the mask alone brings no
 * row back; that takes the snapshot.
 */
#include "ui/indexing/projection.h"

#include <unordered_map>
#include <vector>

#include "core/query/search_generation.h"
#include "core/search/exclusion_projection.h"
#include "core/search/hidden_mask.h"
#include "core/settings/exclusion_edits.h"
#include "core/settings/index_key.h"
#include "ui/indexing/apply_settings.h"
#include "ui/state/main_app.h"
#include "ui/state/results_intake.h"

namespace nv {

namespace {

void take_snapshot(MainApp& app) {
  ResultsState& r = app.results;
  // A result shown only as rows (no list of its own yet) is filtered as rows.
  if (r.display_ids->empty() && r.result_rows && !r.result_rows->empty()) r.display_ids = r.result_rows;
  // Must run before install_mask, which replaces the ids and rows and clears the row cache.
  r.projection = ProjectionSnapshot{clone_settings(app.settings), app.search.shown_query, r.result_rows,
                                    r.display_ids,                r.group_info,           r.expanded_groups,
                                    r.member_rows,                r.row_cache};
}

void install_mask(MainApp& app, HiddenMask mask) {
  ResultsState& r = app.results;
  r.hidden_mask = std::move(mask);
  // The rows on screen are now the answer to the newest request: a search
  // still running is cancelled and none shows as pending.
  SearchState& s = app.search;
  // With 7 sent and 6 shown, both become 8: request 7 is no longer the newest, and equal numbers
  // mean nothing is pending.
  s.generation_sent += 1;
  s.generation_shown = s.generation_sent;
  SortGeneration::store(s.generation_sent);
  reapply_exclusion_projection(app.results);
  rebuild_result_rows(app.results);
  // Selection, current row, anchor and cache go by row number, and hiding rows shifts the numbers:
  // with row 2 hidden, the old row 5 is row 4.
  r.selection = {};
  r.current_row.reset();
  r.anchor_row.reset();
  r.row_cache.clear();
}

void restore_rows(ResultsState& r, ProjectionSnapshot& snapshot) {
  // The members are moved out, so a snapshot can be restored once. The mask is left alone; both
  // callers empty it themselves.
  r.result_rows = std::move(snapshot.result_rows);
  r.display_ids = std::move(snapshot.display_ids);
  r.group_info = std::move(snapshot.group_info);
  r.expanded_groups = std::move(snapshot.expanded_groups);
  r.member_rows = std::move(snapshot.member_rows);
  r.row_cache = std::move(snapshot.row_cache);
}

// The selected rows' entries, every one a mark (folder or file).
std::vector<EntryId> selected_entries(const ResultsState& r) {
  std::vector<EntryId> ids;
  const RowIndex rows = r.result_rows ? r.result_rows->size() : 0;
  r.selection.for_each_row(rows, [&](RowIndex row) {
    ids.push_back((*r.result_rows)[row]);
    return true;
  });
  return ids;
}

}  // namespace

std::span<const std::uint32_t> shown_parents(const ResultsState& r) {
  // The span only borrows the array, so it must not be kept beyond the result that owns it.
  if (!r.entry_parents) return {};
  return {r.entry_parents->data(), r.entry_parents->size()};
}

std::span<const std::uint8_t> shown_folder_flags(const ResultsState& r) {
  if (!r.entry_is_folder) return {};
  return {r.entry_is_folder->data(), r.entry_is_folder->size()};
}

void reapply_exclusion_projection(ResultsState& r) {
  DisplayedResults shown = refilter_displayed_results({r.display_ids, r.group_info}, r.hidden_mask);
  // `display_ids` is never left null here, since take_snapshot dereferences it without a check.
  r.display_ids = shown.ids ? std::move(shown.ids) : std::make_shared<const std::vector<EntryId>>();
  r.group_info = std::move(shown.groups);
}

void project_exclusion_request(MainApp& app, const ExclusionRequest& request, std::span<const EntryId> ids) {
  ResultsState& r = app.results;
  take_snapshot(app);
  // The extension texts the table prepared for the rows it drew.
  std::unordered_map<EntryId, std::string_view> extensions;
  // The texts are views into the snapshot's row cache, which stays in place while the marks are
  // worked out. Rows that were never drawn have no record, and the lookup below answers nullopt
  // for them.
  for (const auto& [row, record] : r.projection->row_cache.rows()) {
    if (!record.is_folder) extensions.emplace(record.entry, record.extension);
  }
  const RowExtensionFn row_extension = [&](EntryId id) -> std::optional<std::string_view> {
    auto it = extensions.find(id);
    if (it == extensions.end()) return std::nullopt;
    return it->second;
  };
  const std::vector<EntryId> marks =
      exclusion_request_marks(request, ids, shown_parents(r), shown_folder_flags(r), row_extension);
  install_mask(app, build_hidden_mask(marks, shown_parents(r)));
}

void project_exclusion_settings(MainApp& app, AppHost& host, Settings settings, std::string what) {
  if (!exclusion_settings_differ(app.settings, settings)) {
    clear_exclusion_projection(app.results);
    return;
  }
  ResultsState& r = app.results;
  // After project_exclusion_request the snapshot exists and the selection is already cleared, so
  // that projection is kept as it is.
  if (!r.projection && r.selection.count() != 0) {
    // Read first, because install_mask empties the selection and renumbers the rows.
    const std::vector<EntryId> marks = selected_entries(r);
    take_snapshot(app);
    install_mask(app, build_hidden_mask(marks, shown_parents(r)));
  }
  host.request_repaint();
  std::optional<ProjectionSnapshot> snapshot = std::move(r.projection);
  // Moving from an optional leaves it engaged, so the reset is what really ends the projection.
  r.projection.reset();
  // Recorded before apply_settings, while `app.settings` still holds the old rules and `settings`
  // has not been moved away. The snapshot may be empty when nothing was selected; undo then
  // changes only the settings.
  app.window.undo_offer = UndoOffer{clone_settings(app.settings), clone_settings(settings), std::move(what),
                                    std::move(snapshot), host.now() + kUndoOfferTime};
  apply_settings(app, std::move(settings), host);
}

void clear_exclusion_projection(ResultsState& r) {
  if (r.projection) {
    ProjectionSnapshot snapshot = std::move(*r.projection);
    r.projection.reset();
    restore_rows(r, snapshot);
  }
  r.hidden_mask = {};
}

void undo_exclusion(MainApp& app, AppHost& host) {
  if (!app.window.undo_offer) return;
  UndoOffer offer = std::move(*app.window.undo_offer);
  // The offer is used up before anything is applied, so a second Undo finds none and returns.
  app.window.undo_offer.reset();
  ResultsState& r = app.results;
  r.hidden_mask = {};
  // The rows shown before belong to the search they answered; another search
  // on screen by now gets its own answer from the index.
  if (offer.snapshot && offer.snapshot->shown_query == app.search.shown_query) restore_rows(r, *offer.snapshot);
  // Starts from the settings in force rather than from `before`, so changes made since the
  // exclusion are not simply overwritten by the old copy.
  Settings undone = undo_exclusion_settings(app.settings, offer.before, offer.after);
  apply_settings(app, std::move(undone), host);
}

}  // namespace nv
