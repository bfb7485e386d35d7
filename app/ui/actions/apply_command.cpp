/*
 * Turns a command into the calls and state changes that carry it out, and gathers the facts from
 * which its availability is judged. A context-menu command first goes through select_clicked_row,
 * so what follows can work on the selection alone. Settings switches go through a changed clone,
 * while sort, match and filter commands write the search state first and then call request_search.
 * An exclusion request has its own path: select, check, capture the entries, then hand them to
 * request_exclusion. The functions share MainApp and reach the toolkit through AppHost.
 */
#include "ui/actions/apply_command.h"

#include "core/base/process_spawn.h"
#include "ui/actions/menu_seams.h"
#include "ui/actions/result_actions.h"
#include "ui/actions/results_table_step.h"
#include "ui/i18n/tr.h"
#include "ui/indexing/change_check_start.h"
#include "ui/indexing/exclusion_request.h"
#include "ui/indexing/index_jobs.h"
#include "ui/indexing/projection.h"
#include "ui/state/main_app.h"
#include "ui/state/request_search.h"
#include "ui/state/status_texts.h"
#include "ui/table/header_rule.h"
#include "ui/table/table_frame.h"
#include "ui/window/action_availability.h"

namespace nv {

namespace {

RowIndex row_count(const ResultsState& results) { return rows_view(results).count(); }

// A copy of the settings with one switch changed, through the one way
// settings change.
template <class Change>
void change_settings(MainApp& app, AppHost& host, Change change) {
  // The change is made on a clone, so app.settings keeps its old values until apply_settings
  // receives the complete new set.
  Settings next = clone_settings(app.settings);
  change(next);
  apply_settings(app, std::move(next), host);
}

// Any nonzero byte counts as on, so 0 becomes 1, while 1 or 2 becomes 0.
void flip(std::uint8_t& byte) { byte = byte != 0 ? 0 : 1; }

void select_all(ResultsState& results) {
  results.selection.clear();
  // The end is exclusive: with 5 rows the range is 0 to 5 and the last selected row is 4. The
  // current row and the anchor stay where they were.
  add_selection_range(results.selection, 0, row_count(results));
}

void set_order(MainApp& app, SortOrder order, SearchRequestKind kind) {
  // Key and direction are stored before the request, since request_search is given only the app
  // and the kind of change.
  app.search.sort_key = order.key;
  app.search.sort_ascending = order.ascending;
  request_search(app, kind);
}

// The selection a context-menu command works on: its row alone unless it is
// selected already; either way it becomes the current row.
void select_clicked_row(MainApp& app, RowIndex row) {
  ResultsState& r = app.results;
  if (!r.selection.contains(row)) {
    // A drag prepared for the old selection must not go on with the new one. A click inside the
    // selection keeps it, so that drag is left alone.
    if (app.channels.drag_prepare_result != nullptr) r.drag_cancel_requested = true;
    // A row past the end leaves the selection and the anchor as they were.
    if (row < row_count(app.results)) {
      r.selection.clear();
      add_selection_range(r.selection, row, row + 1);
      r.anchor_row = row;
    }
  }
  // This is set without the row check above, so code that reads current_row must compare it with
  // the row count first, as command_facts does.
  r.current_row = row;
}

}  // namespace

CommandFacts command_facts(const MainApp& app, std::optional<RowIndex> row) {
  const ResultsState& r = app.results;
  const RowsView rows = rows_view(app.results);
  CommandFacts f;
  SelectionFacts& s = f.selection;
  s.selection_empty = r.selection.empty();
  // With request 8 sent and the rows of request 7 on screen, the results count as outdated until
  // the two numbers are equal.
  s.results_outdated = app.search.generation_shown != app.search.generation_sent;
  // The flag is a pointer to an atomic; while there is none, no file operation counts as running.
  s.file_op_running = app.jobs.file_op_running && app.jobs.file_op_running->load();
  s.group_header_selected = selection_has_group_header(rows, r.selection);
  s.server_item = selection_has_server_item(app.jobs.shared_index, !app.settings.servers.empty(), rows, r.selection);
  s.archive_item = selection_has_archive_item(app.jobs.shared_index, app.settings.index_archives, rows, r.selection);
  f.undo_offer = app.window.undo_offer.has_value();
  // The stored row can outlive the rows it pointed into: row 9 is no current row once only 5 rows
  // are left.
  f.has_current_row = r.current_row.has_value() && *r.current_row < rows.count();
  // One of four states is enough to hold back an exclusion: outdated results, an update running,
  // an update waiting, or a projection of the rows not yet finished.
  f.exclusion_busy = s.results_outdated || app.window.exclusion_update_running ||
                     app.window.pending_exclusion_update.has_value() || r.projection.has_value();
  if (row) {
    f.row.group_header = row_entry(rows, *row).group_header;
    // The record is looked up in the row cache only. For a row not cached there, has_record and
    // the three facts after it keep their defaults, so has_record must be read first.
    if (const RowRecord* record = lookup_row_cache(r.row_cache, *row)) {
      f.row.has_record = true;
      f.row.is_folder = record->is_folder != 0;
      f.row.in_archive = record->in_archive != 0;
      f.row.on_server = record->on_server != 0;
    }
  }
  return f;
}

Availability command_availability(const MainApp& app, const Command& command, CommandSource source,
                                  std::optional<RowIndex> row) {
  return command_availability(command, source, command_facts(app, row));
}

void apply_command(MainApp& app, AppHost& host, const Command& c) {
  SearchState& s = app.search;
  WindowState& w = app.window;
  switch (c.id) {
    case CommandId::new_search_window: start_new_search_window(); break;
    case CommandId::open: open_on_enter(app, host); break;
    case CommandId::open_with: run_single_file_action(app, host, SingleFileAction::open_with); break;
    case CommandId::preview: run_single_file_action(app, host, SingleFileAction::preview); break;
    case CommandId::open_path: open_selected_path(app, host); break;
    case CommandId::export_selected:
    case CommandId::copy_to:
    case CommandId::move_to:
    // The four ids share one path. The dereference needs bulk_action_of to know each of them, so
    // an id added here must be added there too.
    case CommandId::delete_selected: start_file_operation(app, host, *bulk_action_of(c.id)); break;
    case CommandId::exit: host.request_close(); break;
    case CommandId::undo_exclusion: undo_exclusion(app, host); break;
    case CommandId::copy_full_name: copy_selection_text(app, host, CopyText::full_name); break;
    case CommandId::copy_path: copy_selection_text(app, host, CopyText::path); break;
    case CommandId::copy_name: copy_selection_text(app, host, CopyText::name); break;
    case CommandId::select_all: select_all(app.results); break;
    case CommandId::dark_mode:
      // The new theme is the opposite of the one app_dark_mode reports, and it does not go through
      // change_settings as the two switches below do.
      set_theme_in_force(app, host, !app_dark_mode(app));
      break;
    case CommandId::alternate_rows:
      change_settings(app, host, [](Settings& n) { n.striped_rows = !n.striped_rows; });
      break;
    case CommandId::group_identical:
      change_settings(app, host, [](Settings& n) { n.group_identical = !n.group_identical; });
      break;
    case CommandId::filters: w.filters_visible = !w.filters_visible; break;
    case CommandId::status_bar: w.status_bar_visible = !w.status_bar_visible; break;
    // The argument carries the column's SortKey as a number. The present order goes in as well,
    // because the result of a header click may depend on it.
    case CommandId::sort_by:
      // The same rule as a click on the column's header.
      set_order(app, sort_after_header_click(SortOrder{s.sort_key, s.sort_ascending}, static_cast<SortKey>(c.arg)),
                SearchRequestKind::order_only);
      break;
    // Both explicit directions keep the sort key and set the direction outright, so repeating one
    // changes nothing in the order. They ask for query_changed, where sort_by asks for order_only.
    case CommandId::sort_ascending: set_order(app, SortOrder{s.sort_key, true}, SearchRequestKind::query_changed); break;
    case CommandId::sort_descending:
      set_order(app, SortOrder{s.sort_key, false}, SearchRequestKind::query_changed);
      break;
    case CommandId::refresh: start_change_check(app, host, std::nullopt); break;
    case CommandId::advanced_search:
      w.advanced_search.open = true;
      // The tab is set even when the window is already open, so this command and search_guide
      // switch between tabs 0 and 1 of the same window.
      w.advanced_search.tab = 0;
      break;
    case CommandId::search_guide:
      w.advanced_search.open = true;
      w.advanced_search.tab = 1;
      break;
    case CommandId::match_case:
    case CommandId::match_whole_word:
    case CommandId::match_path:
    case CommandId::enable_regex: {
      // The last branch stands for enable_regex without testing for it: another id added to these
      // case labels would flip the regex option unless it gets its own test.
      MatchOptions& m = s.match_options;
      flip(c.id == CommandId::match_case         ? m.case_sensitive
           : c.id == CommandId::match_whole_word ? m.whole_word
           : c.id == CommandId::match_path       ? m.path
                                                 : m.regex);
      request_search(app, SearchRequestKind::query_changed);
      break;
    }
    case CommandId::filter:
      s.filter_index = c.arg;
      request_search(app, SearchRequestKind::query_changed);
      break;
    case CommandId::no_bookmarks: break;
    case CommandId::rebuild_index: start_indexing(app, host, IndexMode::rebuild); break;
    case CommandId::what_to_index: open_what_to_index(app); break;
    case CommandId::preferences:
      // A fresh window on its first page: an open one loses its unsaved edits.
      open_preferences(w.preferences, app.settings, PreferencesOpener::tools_menu);
      break;
    case CommandId::about: w.about_open = true; break;
    case CommandId::show_all_locations:
    case CommandId::exclude_from_index:
      // These need their row (apply_row_command, apply_exclusion_request).
      break;
  }
}

void apply_row_command(MainApp& app, AppHost& host, const Command& command, RowIndex row) {
  if (command.id == CommandId::show_all_locations) {
    // This returns before select_clicked_row, so expanding a group from the menu leaves the
    // selection and the current row untouched here.
    toggle_group_expansion(app.results, row, GroupToggleMode::expand);
    return;
  }
  select_clicked_row(app, row);
  apply_command(app, host, command);
}

void apply_exclusion_request(MainApp& app, AppHost& host, const ExclusionRequest& request, RowIndex row) {
  ResultsState& r = app.results;
  // The selection comes before the facts, because command_facts reads it. It also stays changed
  // when one of the checks below refuses the request.
  select_clicked_row(app, row);
  // The table of this frame was drawn before the request: the rows it hid,
  // the group it expanded or the new selection show in the next frame.
  host.request_repaint();

  const CommandFacts facts = command_facts(app);
  // These two refusals are silent, unlike the archive and server ones below, which leave a notice.
  if (facts.exclusion_busy || facts.selection.selection_empty) return;
  if (require_location_choice(group_rows_fields(app.results), app.window.notice)) return;
  // Archives are tested first, so a selection holding both an archive item and a server item gets
  // only the archive notice.
  if (facts.selection.archive_item) {
    app.window.notice = std::string(tr("Items inside a compressed file cannot be copied, moved, deleted or excluded"));
    return;
  }
  if (facts.selection.server_item) {
    app.window.notice = std::string(tr("Items on a server cannot be copied, moved, deleted or excluded"));
    return;
  }

  // The rule editor starts from the name of the row the menu was opened on;
  // a row not drawn in this frame has no known name, and nothing opens.
  if (request.kind == ExclusionRequestKind::custom_rule) {
    const RowRecord* record = lookup_row_cache(r.row_cache, row);
    if (record == nullptr) return;
    // This must come first: the next line dereferences app.window.preferences, which has to hold a
    // value by then.
    open_exclusions_preferences(app);
    open_exclusion_rule_in_preferences(*app.window.preferences, record->name, record->is_folder != 0);
    return;
  }

  // Captured now: the projection that hides the rows at once rebuilds them,
  // empties the selection and the row cache.
  const RowsView rows = rows_view(app.results);
  std::vector<EntryId> entries;
  r.selection.for_each_row(rows.count(), [&](RowIndex selected) {
    entries.push_back(rows.entry(selected));
    return true;
  });
  std::vector<ExcludedItem> items;
  // Paths and folder flags are added only when the records can be collected. Otherwise items stays
  // empty and the request still goes out with the entry ids alone.
  if (auto records = collect_selected_records(r.selection, rows.count(), r.row_cache)) {
    items.reserve(records->size());
    for (SelectedRecord& rec : *records) items.push_back(ExcludedItem{std::move(rec.full_path), rec.is_folder != 0});
  }
  request_exclusion(app, host, request, std::move(entries), std::move(items));
}

// The result only tells whether a value came back from the start; apply_command ignores it.
bool start_new_search_window() { return start_own_program().has_value(); }

}  // namespace nv
