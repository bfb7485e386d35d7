#pragma once
// The actions on selected results that the menus, the context menu, the keys
// and the toolbar start: opening the items or their folders, opening one
// file with another program or in the preview, copying names and paths to
// the clipboard, and the bulk file operations. Each runs on a worker that
// gets copies and shared handles and reports through notices.
//
// These are seams: the actions themselves are not built yet, so each does
// nothing visible until its code arrives in place. Their callers already
// follow the rules of the running program (which rows, when the results are
// stale, when to remember the search).
//
// GUI thread only.

#include <cstdint>

#include "ui/app/app_host.h"
#include "ui/window/action_availability.h"

namespace nv {

struct MainApp;

// What open_selected_items opens.
enum class OpenTarget : std::uint8_t { items = 0, containing_folders = 1 };
// The actions on the current row alone.
enum class SingleFileAction : std::uint8_t { open_with, preview };
// What copy_selection_text puts on the clipboard: full names, parent paths or names.
enum class CopyText : std::uint8_t { full_name, path, name };

// Opens the selected rows (the current row when nothing is selected).
void open_selected_items(MainApp& app, AppHost& host, OpenTarget target);
// Runs `action` on the current row.
void run_single_file_action(MainApp& app, AppHost& host, SingleFileAction action);
// Puts the texts of the selected rows on the clipboard.
void copy_selection_text(MainApp& app, AppHost& host, CopyText what);
// Starts a bulk operation on the selection (export, copy, move, trash).
void start_file_operation(MainApp& app, AppHost& host, BulkAction action);

}  // namespace nv
