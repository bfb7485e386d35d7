/*
 * Each action returns at once and leaves the application object, the host and so the clipboard
 * untouched.
 */
#include "ui/app/result_actions.h"

namespace nv {

void open_selected_items(MainApp&, AppHost&, OpenTarget) {}

void run_single_file_action(MainApp&, AppHost&, SingleFileAction) {}

void copy_selection_text(MainApp&, AppHost&, CopyText) {}

void start_file_operation(MainApp&, AppHost&, BulkAction) {}

}  // namespace nv
