/*
 * Wraps the widget layer for the pages: callers pass untranslated text, and it is translated on
 * each call, so a language change shows at the next frame.
 */
#include "ui/dialogs/preferences/page_rows.h"

#include <imgui.h>

#include <string>

#include "ui/i18n/tr.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/rows.h"
#include "ui/widgets/text_buttons.h"

namespace nv {

void prefs_gap(float height) { ImGui::Dummy(ImVec2(0.0f, height)); }

void prefs_heading(std::string_view source) { strong_label(tr(source)); }

bool checkbox_row_body(const char* id, bool& flag, std::string_view source) {
  bool clicked = false;
  directional_row(id, [&](DirectionalArea& row) {
    // Carries the click out of the row's callback.
    clicked = row.item([&] { return text_check_box(id, flag, tr(source)); }).clicked;
  });
  return clicked;
}

}  // namespace nv
