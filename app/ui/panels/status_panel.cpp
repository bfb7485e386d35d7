// The "status" panel: the counts, the exclusions button and the background
// status on the first line (ui/state/status_texts.h), and on the second the latest
// notice with the last search time, or the running job's source and folder.
#include <imgui.h>

#include "ui/i18n/language.h"
#include "ui/i18n/numbers.h"
#include "ui/i18n/tr.h"
#include "ui/panels/panels.h"
#include "ui/shell/theme.h"
#include "ui/state/main_app.h"
#include "ui/state/status_texts.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/path_label.h"
#include "ui/widgets/rows.h"

namespace nv {

StatusLine status_line_text(const MainApp& app) {
  const IndexProgress* job = app.jobs.index_job ? app.jobs.index_job->progress.get() : app.jobs.check_job.get();
  if (job == nullptr) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(app.search.last_search_time).count();
    return {tr_format("{notice}  |  Last search: {time} ms",
                      {{"notice", app.window.notice}, {"time", std::to_string(ms)}}),
            true};
  }
  return {job->current_source.get() + "  |  " + job->current_folder.get(), false};
}

void status_bar(MainApp& app, AppHost& host) {
  const RowPalette palette = row_palette(app_dark_mode(app));
  status_details_row(app, host);
  const StatusLine line = status_line_text(app);
  const ImU32 colour = palette.secondary_text.u32();
  const float width = ImGui::GetContentRegionAvail().x;
  directional_row("status_line", [&](DirectionalArea&) {
    if (line.idle && ui_is_right_to_left()) {
      show_text(elided_text(make_widget_text(line.text, TextStyle::kBody, colour)));
    } else {
      show_text(fitted_path_text(line.text, colour, width));
    }
  });
}

}  // namespace nv
