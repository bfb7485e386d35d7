#include "ui/app/toolbar_seams.h"

#include "ui/app/main_app.h"
#include "ui/i18n/tr.h"
#include "ui/window/result_rows.h"

namespace nv {

bool selection_allows_action(const MainApp& app, std::uint8_t) {
  const ResultsState& r = app.results;
  if (r.selection.count() == 0 || search_pending(app) || app.jobs.file_op_running->load()) return false;
  return !selection_has_group_header(RowsView(r.result_rows, r.member_rows, r.group_info.get()), r.selection);
}

std::string bulk_action_blocked_reason(const MainApp&) {
  return std::string(tr("Expand the group and choose a location"));
}

void start_file_operation(MainApp&, std::uint8_t, AppHost&) {}

void undo_exclusion(MainApp&, AppHost&) {}

}  // namespace nv
