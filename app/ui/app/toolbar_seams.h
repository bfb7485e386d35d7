#pragma once
// What the toolbar and the undo row need from parts whose code comes later:
// whether a bulk action may run on the selection and why not (the action
// availability rules), starting a bulk file operation, and undoing the last
// exclusion. Until those arrive: the availability rules that need no index
// (an empty or outdated selection, a running operation, a group's header row;
// items on servers and inside compressed files are not told apart yet),
// operations that do not start, and an undo that does nothing.
//
// GUI thread only.

#include <cstdint>
#include <string>

#include "ui/app/app_host.h"

namespace nv {

struct MainApp;

// Bulk actions in toolbar order: 0 export the paths as text, 1 copy to a
// folder, 2 move to a folder, 3 delete.
bool selection_allows_action(const MainApp& app, std::uint8_t kind);
std::string bulk_action_blocked_reason(const MainApp& app);
void start_file_operation(MainApp& app, std::uint8_t kind, AppHost& host);

void undo_exclusion(MainApp& app, AppHost& host);

}  // namespace nv
