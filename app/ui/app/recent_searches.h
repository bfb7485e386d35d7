#pragma once
// Remembering the current search in the history: after a second without
// edits, on Enter, when the search box loses the focus and when a result is
// opened. The history file and its rules come with the search row; until then
// remembering only marks the search as remembered.
//
// GUI thread only.

namespace nv {

struct MainApp;

// Clears search_edited and last_search_edit (the search counts as remembered).
void remember_current_search(MainApp& app);

}  // namespace nv
