/*
 * Takes a worker answer into the results state and rebuilds the table rows from it.
 * install_search_result first rejects an outdated generation, then decides from the query and the
 * ids whether the selection can stay, must be carried over or is dropped. The carry-over works by
 * keys: capture_selection reads the old rows before they are replaced, and restore_selection looks
 * the keys up in the rebuilt ones. That order matters, because row numbers mean nothing once
 * result_rows has changed.
 */
#include "ui/state/results_intake.h"

#include <unordered_set>

#include "core/search/exclusion_projection.h"
#include "ui/state/main_app.h"

namespace nv {

namespace {

// A row as the selection remembers it across a re-run: its entry and whether
// it lists a location under an open group (a header row and a location row of
// one entry are different rows).
std::uint64_t row_key(EntryId id, bool member) { return (static_cast<std::uint64_t>(id) << 1) | (member ? 1 : 0); }

// Holds keys from row_key instead of row numbers: entry 5 gives 10 as a header row and 11 as a
// location row.
struct CapturedSelection {
  std::unordered_set<std::uint64_t> rows;
  std::optional<std::uint64_t> current;
  std::optional<std::uint64_t> anchor;
};

// Gives nothing for an unset row or one past the end, so a leftover row number cannot index
// outside the list.
std::optional<std::uint64_t> key_of_row(const ResultsState& r, std::optional<std::uint64_t> row) {
  if (!row || *row >= r.result_rows->size()) return std::nullopt;
  return row_key((*r.result_rows)[*row], r.member_rows.contains(*row));
}

// The count is checked before any row is walked. Above the limit nothing is captured, so the
// current row and the anchor are lost along with the selection.
std::optional<CapturedSelection> capture_selection(const ResultsState& r) {
  if (r.selection.count() > kMaxRemappedRows) return std::nullopt;
  CapturedSelection captured;
  r.selection.for_each_row(r.result_rows->size(), [&](RowIndex row) {
    captured.rows.insert(row_key((*r.result_rows)[row], r.member_rows.contains(row)));
    return true;
  });
  captured.current = key_of_row(r, r.current_row);
  captured.anchor = key_of_row(r, r.anchor_row);
  return captured;
}

// Expects rebuilt rows and an already cleared selection, current row and anchor. Entries that are
// gone from the new rows simply drop out. With entry 3 selected, rows 7, 3, 9 becoming 3, 7 move
// the selection from row 1 to row 0.
void restore_selection(ResultsState& r, const CapturedSelection& captured) {
  const std::vector<EntryId>& rows = *r.result_rows;
  for (std::uint64_t row = 0; row < rows.size(); ++row) {
    const std::uint64_t key = row_key(rows[row], r.member_rows.contains(row));
    // Rows come in ascending order: each extends the last range or starts one.
    if (captured.rows.contains(key)) add_selection_range(r.selection, row, row + 1);
    if (captured.current == key) r.current_row = row;
    if (captured.anchor == key) r.anchor_row = row;
  }
}

}  // namespace

// Both results are replaced together, because member_rows holds positions in result_rows.
void rebuild_result_rows(ResultsState& r) {
  BuiltRows built = build_result_rows(r.display_ids, r.group_info.get(), r.expanded_groups);
  r.result_rows = std::move(built.rows);
  r.member_rows = std::move(built.member_rows);
}

bool install_search_result(MainApp& app, SearchResult result) {
  SearchState& s = app.search;
  ResultsState& r = app.results;
  if (result.generation != s.generation_sent) return false;
  s.generation_shown = result.generation;

  // Built from the current search state, not from the answer; the generation check above is what
  // ties the two together.
  const ShownQuery query{s.search_text, s.filter_index, s.match_options, s.sort_key, s.sort_ascending};
  const bool same_query = s.shown_query && *s.shown_query == query;
  const SharedIds ids = result.ids ? result.ids : std::make_shared<const std::vector<EntryId>>();
  // Compares with the rows on screen, not with the earlier id list, so the ids also count as
  // different when hidden rows are missing from the table.
  const bool same_ids = same_query && *r.result_rows == *ids;
  std::optional<CapturedSelection> captured;
  if (same_query && !same_ids) captured = capture_selection(r);

  r.entry_parents = std::move(result.parents);
  r.entry_is_folder = std::move(result.folder_flags);
  r.group_info = std::move(result.groups);
  r.display_ids = ids;
  // Must come before the rows are rebuilt, or the hidden entries would be back in the table. The
  // filtered lists replace the pointers; the worker's own lists are not edited.
  if (mask_hides_any(r.hidden_mask)) {
    DisplayedResults shown = refilter_displayed_results({r.display_ids, r.group_info}, r.hidden_mask);
    r.display_ids = std::move(shown.ids);
    r.group_info = std::move(shown.groups);
  }
  rebuild_result_rows(app.results);
  if (result.generation != s.background_generation) s.last_search_time = result.elapsed;

  // Cleared even when the ids are the same, since equal ids do not prove that the details of the
  // entries are unchanged.
  r.row_cache.clear();
  if (!same_ids) {
    r.selection = {};
    r.current_row.reset();
    r.anchor_row.reset();
    if (captured) restore_selection(r, *captured);
  }
  if (!same_query) r.scroll_to_row = 0;
  s.shown_query = query;
  return true;
}

}  // namespace nv
