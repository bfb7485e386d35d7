/*
 * Ties the search state to the saved history in both directions: the current search becomes an
 * entry, and a picked entry becomes the current search. An edit sets search_edited, and
 * remembering the search clears it, so the flag tells whether anything is left to record. If the
 * box loses focus while the list is open, save_on_close carries the recording over until the list
 * has closed.
 */
#include "ui/state/recent_searches.h"

#include "core/base/text.h"
#include "core/base/unicode.h"
#include "ui/i18n/tr.h"
#include "ui/state/main_app.h"
#include "ui/state/request_search.h"
#include "ui/state/timers.h"

namespace nv {

namespace {

void history_failure_notice(WindowState& window, const IoError& error) {
  window.notice = tr_format("Could not save search history: {error}", {{"error", error.message()}});
}

}  // namespace

// Only the entry is lower-cased here, so the caller must pass a lower-cased needle: "rep" finds
// "Annual Report", "Rep" never does.
bool recent_search_matches(std::string_view needle, const HistoryEntry& entry) {
  return needle.empty() || to_lower(entry.query).find(needle) != std::string::npos;
}

std::vector<HistoryEntry> matching_recent_searches(const SearchHistory& history, bool keep_history,
                                                   std::string_view search_text) {
  std::vector<HistoryEntry> out;
  if (!keep_history) return out;
  const std::string needle = to_lower(trim_white_space(search_text));
  // Chosen after trimming, so a text of spaces alone counts as empty and offers up to 10 entries
  // instead of 8.
  const std::size_t most = needle.empty() ? kRecentWithoutText : kRecentWithText;
  for (const HistoryEntry& e : history.entries) {
    if (out.size() >= most) break;
    if (recent_search_matches(needle, e)) out.push_back(e);
  }
  return out;
}

std::vector<HistoryEntry> matching_recent_searches(const MainApp& app) {
  return matching_recent_searches(app.search.history, app.settings.keep_history, app.search.search_text);
}

HistoryEntry current_history_entry(const SearchState& s) {
  HistoryEntry e;
  e.query = s.search_text;
  e.filter = s.filter_index;
  e.case_sensitive = s.match_options.case_sensitive;
  e.regex = s.match_options.regex;
  e.whole_word = s.match_options.whole_word;
  e.path = s.match_options.path;
  return e;
}

void apply_history_entry(SearchState& s, const HistoryEntry& entry) {
  s.search_text = entry.query;
  s.filter_index = entry.filter;
  s.match_options.case_sensitive = entry.case_sensitive;
  s.match_options.regex = entry.regex;
  s.match_options.whole_word = entry.whole_word;
  s.match_options.path = entry.path;
}

Result<void> remember_current_search(MainApp& app) {
  Result<void> saved = add_history_entry(app.search.history, current_history_entry(app.search));
  if (!saved) history_failure_notice(app.window, saved.error());
  // Cleared even when saving failed; otherwise leaving the box would try the same save again and
  // repeat the notice.
  app.search.search_edited = false;
  app.search.last_search_edit.reset();
  return saved;
}

void pick_recent_search(MainApp& app, const HistoryEntry& entry) {
  // Must come before remembering, which builds its entry from the search state and would otherwise
  // record the previous search.
  apply_history_entry(app.search, entry);
  (void)remember_current_search(app);
  app.search.recent_open = false;
  app.search.recent_highlight.reset();
  app.results.current_row.reset();
  request_search(app, SearchRequestKind::query_changed);
}

void search_text_edited(MainApp& app, AppHost& host) {
  SearchState& s = app.search;
  s.search_edited = true;
  // Every edit overwrites the instant, so the pause counts from the last one.
  s.last_search_edit = host.now();
  host.request_repaint_after(kHistoryPause);
  s.recent_highlight.reset();
  app.results.current_row.reset();
  request_search(app, SearchRequestKind::query_changed);
}

void search_box_left(MainApp& app) {
  SearchState& s = app.search;
  if (!s.search_edited) return;
  if (s.recent_open) {
    // A pick may still follow from the open list, so the half-typed text is not recorded yet.
    s.save_on_close = true;
  } else {
    (void)remember_current_search(app);
  }
}

void remember_after_list_closed(MainApp& app) {
  SearchState& s = app.search;
  if (!s.save_on_close || s.recent_open) return;
  s.save_on_close = false;
  // A pick made in the meantime has already cleared search_edited, so nothing is recorded a second
  // time.
  if (s.search_edited) (void)remember_current_search(app);
}

void open_history_preferences(MainApp& app, bool ask_clear) {
  open_preferences(app.window.preferences, app.settings,
                   ask_clear ? PreferencesOpener::clear_history : PreferencesOpener::history_off);
  app.search.recent_open = false;
}

void clear_search_history(MainApp& app) {
  if (auto cleared = clear_history(app.search.history); !cleared) history_failure_notice(app.window, cleared.error());
}

void clear_history_on_request(MainApp& app) {
  if (!app.window.preferences || !app.window.preferences->clear_history_requested) return;
  // Lowered before clearing, so a failed clear gives one notice and is not repeated on the next
  // call.
  app.window.preferences->clear_history_requested = false;
  clear_search_history(app);
}

}  // namespace nv
