#pragma once
// Carrying out a Command (ui/window/commands.h): the one place where what a
// menu entry, a context-menu entry, a key or a toolbar button asks for
// happens, so each action is written once whatever invoked it.
//
// `command_facts` gathers what the availability rules read from the
// application object; the menus ask `command_availability` for every entry
// they draw and the keys for every command they would give. The item tests
// behind them only try the index's read lock, so asking never stalls a frame.
//
// A command from the result context menu names the row it was opened on:
// that row is selected first when it is not (a right click on one of several
// selected rows keeps them all), so the action then works on the selection.
//
// GUI thread only.

#include <optional>

#include "core/rules/exclusion_request.h"
#include "ui/state/app_host.h"
#include "ui/table/row_selection.h"
#include "ui/window/commands.h"

namespace nv {

struct MainApp;

// The facts of the selection, the undo offer and the exclusion state; with
// `row`, also those of that row of the context menu (from the row cache).
CommandFacts command_facts(const MainApp& app, std::optional<RowIndex> row = std::nullopt);

// Whether `command` can act now, and why not; gathers the facts itself.
Availability command_availability(const MainApp& app, const Command& command, CommandSource source,
                                  std::optional<RowIndex> row = std::nullopt);

// Carries the command out on the current selection.
void apply_command(MainApp& app, AppHost& host, const Command& command);

// A context-menu command on `row`: the row becomes the current row, and when
// it is not selected, the only selected row and the anchor; then as
// apply_command. "Show all {count} locations" expands the row's group.
void apply_row_command(MainApp& app, AppHost& host, const Command& command, RowIndex row);

// An "Exclude from index" request on `row`: the row is selected first as
// above; refused while the results are outdated or an exclusion change is
// under way, turned into a choice of location for a selected group, and
// refused with a notice for items inside compressed files or on servers.
// Otherwise the selected entries and their paths are captured (before
// anything changes the rows) and handed to the exclusion flow. "Custom
// rule..." passes the same checks, then opens Preferences on its Exclusions
// page with the rule editor on the row's name (a row not drawn in this frame
// opens nothing).
void apply_exclusion_request(MainApp& app, AppHost& host, const ExclusionRequest& request, RowIndex row);

// File > New Search Window: starts this program's own executable again, with
// no arguments, the same environment and working folder, and none of this
// process's descriptors; it is not waited for. False when it could not be
// started (nothing is shown: the running window is unaffected).
bool start_new_search_window();

}  // namespace nv
