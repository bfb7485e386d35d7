#pragma once
// What the window does with selected results: open them ("Open", Enter, a
// double click), open the folders that hold them ("Open Path", "Open
// containing folder"), "Open with...", "Preview file", the three clipboard
// commands and the bulk file operations. The menus, the context menu, the
// keys and the results table all call these entry points; each action is
// written once, here. (Drag-outs start in table_actions.h and are waited for
// by the frame update.)
//
// The GUI thread only checks the request and copies what the work needs out
// of the index, never waiting for its lock (core/actions/action_target.h);
// the work itself runs on a thread of its own per request (open workers and
// single-file actions detached, since xdg-open or a download may take as long
// as it likes; the clipboard worker joined with the window's other workers).
// Workers answer with AppEvents (notices, the clipboard text, a preview to
// open), every send asking for a frame.
//
// GUI thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/actions/open_items.h"
#include "core/actions/preview_load.h"
#include "core/actions/selection_text.h"
#include "core/base/one_answer.h"
#include "ui/state/app_host.h"
#include "ui/table/row_selection.h"
#include "ui/window/action_availability.h"

namespace nv {

struct MainApp;
struct ResultsState;
struct SearchState;

// What open_selected_items opens.
enum class OpenTarget : std::uint8_t { items = 0, containing_folders = 1 };

// Whether the rows on screen answer the newest request (not while a content
// search that the user started is still pending).
bool results_current(const SearchState& search);

// The entries one "Open" acts on: the first kMaxOpenItems selected rows in
// row order (rows past the end dropped), or the current row when nothing is
// selected; empty when there is neither.
std::vector<EntryId> open_request_ids(const ResultsState& results);

// Opens the selected rows (or the current row) with the desktop's programs,
// or the folder holding the first of them. Notices "The index is busy; try
// again in a moment" and "Nothing to open: the selected item is no longer in
// the index" when the rows cannot be read.
void open_selected_items(MainApp& app, AppHost& host, OpenTarget target);

// "Open" (Enter, a double click, File > Open, the context menu's Open): the
// search is remembered, then the rows open unless a content search is still
// pending.
void open_on_enter(MainApp& app, AppHost& host);

// "Open Path" / "Open containing folder": a selected group head row is
// expanded instead (choose a location first); otherwise the search is
// remembered and the first row's folder opens.
void open_selected_path(MainApp& app, AppHost& host);

// "Open with..." and "Preview file" on the current row: a folder gives
// "Choose a file for this action"; a member of a compressed file is
// previewed under its label with its stored size and time.
void run_single_file_action(MainApp& app, AppHost& host, SingleFileAction action);

// The clipboard commands (full names, the folders holding the items, bare
// names): the text is built on a worker from the selected rows and arrives
// as a CopyText event. An empty selection copies an empty text.
void copy_selection_text(MainApp& app, AppHost& host, CopyText what);

// Starts a bulk operation on the selection (export, copy, move, trash) on a
// worker (core/jobs/file_operation_job.h) and returns at once. Nothing starts
// with no selected row, with rows on screen that are not the newest search's,
// or while another operation runs; a selected group head expands its group
// and asks for a location below it instead. The status line and the message
// row say "{action} | {count} selected" until the worker's report replaces
// them. A worker that cannot be started leaves the busy flag clear and says
// "Could not start a background task; try again in a moment".
void start_file_operation(MainApp& app, AppHost& host, BulkAction action);

// A worker's yes/no question (a Delete's) becomes the window's message box;
// its answer goes to `answer`. GUI thread.
void ask_file_operation_question(MainApp& app, std::string title, std::string text, SharedAnswer<bool> answer);

// Opens the preview window for a local file (the OpenPreview and
// OpenPreviewAs events), replacing an open one and keeping its native window.
void open_preview_window(MainApp& app, std::string path, std::string name,
                         std::optional<PreviewFileFacts> item_facts);

}  // namespace nv
