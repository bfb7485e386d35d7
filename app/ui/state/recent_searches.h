#pragma once
// Recent searches: which history entries the search box's list offers, how a
// search is remembered in the history, and what picking an entry does. The
// search row (ui/panels/search_row.h) and the keys of the search box call these; the
// history itself and its file are core/settings/search_history.h.
//
// A search is remembered after a second without edits while the list is
// closed (the worker-events step), when the search box loses the focus (once
// the list has closed), on Enter and when a result is opened. Remembering
// writes history.txt on the GUI thread; the file is small.
//
// GUI thread only.

#include <optional>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/settings/search_history.h"
#include "ui/state/app_host.h"

namespace nv {

struct MainApp;
struct SearchState;

// How many entries the list offers: all 10 newest without text, at most 8
// matching ones with text.
inline constexpr std::size_t kRecentWithoutText = 10;
inline constexpr std::size_t kRecentWithText = 8;

// Whether an entry matches the lower-cased, trimmed needle (any entry for an
// empty needle).
bool recent_search_matches(std::string_view needle, const HistoryEntry& entry);

// The entries the list shows for `search_text`: none while history is off.
std::vector<HistoryEntry> matching_recent_searches(const SearchHistory& history, bool keep_history,
                                                   std::string_view search_text);
std::vector<HistoryEntry> matching_recent_searches(const MainApp& app);

// The history entry of the current search (text, filter, the four flags by name).
HistoryEntry current_history_entry(const SearchState& search);

// Puts an entry's text, filter and flags back into the search state.
void apply_history_entry(SearchState& search, const HistoryEntry& entry);

// Records the current search; a failure becomes the notice "Could not save
// search history: {error}". Either way the search counts as remembered
// (search_edited and last_search_edit cleared). Returns the history's result.
Result<void> remember_current_search(MainApp& app);

// A pick from the list or the submenu: the entry's text, filter and flags, the
// entry moved to the front of the history, the list closed, the highlight and
// the current row forgotten, the search run as a changed query.
void pick_recent_search(MainApp& app, const HistoryEntry& entry);

// The search text was edited in this frame: marks it for remembering, asks for
// a frame when the pause is over, forgets the highlight and current row, and
// runs the search.
void search_text_edited(MainApp& app, AppHost& host);

// The search box lost the focus: remembers now, or once the list has closed.
void search_box_left(MainApp& app);

// After the list was drawn: a remembering put off while it was open happens
// once it is closed.
void remember_after_list_closed(MainApp& app);

// Opens a fresh Preferences window on its first page (`ask_clear` also asks
// whether to clear the saved searches) and closes the list.
void open_history_preferences(MainApp& app, bool ask_clear);

// Clears the history for the Preferences window's request; a failure becomes
// the notice "Could not save search history: {error}".
void clear_search_history(MainApp& app);

// Once the Preferences window's question was answered with yes (its
// clear_history_requested flag): clears the history and lowers the flag.
void clear_history_on_request(MainApp& app);

}  // namespace nv
