// The General page: language, theme and the look of the results, Arabic
// letter folding, the search history with its inline "clear" question, and
// where the settings file lives.
#include <imgui.h>

#include <cstdint>
#include <string>

#include "core/base/translate.h"
#include "core/settings/search_history.h"
#include "core/settings/settings_file.h"
#include "ui/dialogs/preferences/page_rows.h"
#include "ui/dialogs/preferences/preferences_window.h"
#include "ui/i18n/tr.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/menu_entries.h"
#include "ui/widgets/path_label.h"
#include "ui/widgets/rows.h"
#include "ui/widgets/text_buttons.h"

namespace nv {

namespace {

constexpr float kLanguageWidth = 240.0f;

// `value` is what the settings store; `label` is source text that is only shown.
struct LanguageChoice {
  std::string_view value;
  std::string_view label;
};
constexpr LanguageChoice kLanguages[] = {{"auto", tr_key("Automatic (system language)")},
                                         {"en", tr_key("English")},
                                         {"ar", tr_key("Arabic")}};

// Must run while the drop-down is open, because CloseCurrentPopup acts on the popup being drawn. A
// stored language that equals none of the values marks no entry.
void language_combo(std::string& language) {
  for (const LanguageChoice& choice : kLanguages) {
    if (menu_choice_entry(language == choice.value, choice.label).clicked) {
      language = std::string(choice.value);
      ImGui::CloseCurrentPopup();
    }
  }
}

void prefs_language_row(Settings& s) {
  directional_row("prefs_language", [&](DirectionalArea& row) {
    bidi_label(tr("Language:"));
    row.item([&] {
      // ImGui wants EndCombo only when the combo reported itself open, so it stays inside this
      // branch.
      if (labelled_drop_down("language", kLanguageWidth, tr(language_closed_text(s.language)))) {
        language_combo(s.language);
        ImGui::EndCombo();
      }
    });
  });
}

// Writes `option` instead of toggling `value`, so pressing the button that is already selected
// changes nothing. The identifiers passed in begin with "##", which ImGui does not show, so the
// label is drawn separately.
void radio(DirectionalArea& row, const char* id, bool selected, bool& value, bool option, std::string_view label) {
  row.item([&] {
    if (ImGui::RadioButton(id, selected)) value = option;
  });
  bidi_label(tr(label));
}

// Both buttons work on the one `dark_mode` flag with opposite `selected` and `option` values, so
// Light and Dark cannot both be stored.
void prefs_theme_row(Settings& s) {
  directional_row("prefs_theme", [&](DirectionalArea& row) {
    bidi_label(tr("Theme:"));
    radio(row, "##light", !s.dark_mode, s.dark_mode, false, tr_key("Light"));
    radio(row, "##dark", s.dark_mode, s.dark_mode, true, tr_key("Dark"));
  });
}

void prefs_history_limit_row(Settings& s) {
  directional_row("prefs_history_limit", [&](DirectionalArea& row) {
    bidi_label(tr("Maximum recent searches:"));
    row.item([&] {
      // DragScalar takes the limits by address and reads them as the type named in the call, so
      // they must stay 64-bit unsigned like the setting itself.
      static constexpr std::uint64_t kMin = 0, kMax = kHistoryLimitMax;
      ImGui::SetNextItemWidth(90.0f);
      // At a speed of 0.25 a drag of 40 pixels changes the limit by 10. AlwaysClamp holds a number
      // typed into the control to the limits too, which dragging alone would not ensure.
      ImGui::DragScalar("##history_limit", ImGuiDataType_U64, &s.history_limit, 0.25f, &kMin, &kMax, "%llu",
                        ImGuiSliderFlags_AlwaysClamp);
    });
  });
}

// Asks before clearing, in the same row: the first press only sets `clear_history_confirm`, and
// later frames draw the question with its two buttons in place of the first one. The flag lives in
// the page state because the row is rebuilt each frame.
void prefs_clear_history_row(PreferencesState& state, const PreferencesWindowContext& context) {
  directional_wrapped_row("prefs_clear_history", [&](DirectionalArea& row) {
    if (!state.clear_history_confirm) {
      if (prefs_button(row, context, "##clear_history", tr_key("Clear search history"), "clear_history")) {
        state.clear_history_confirm = true;
      }
      // Leaves even after a press, so the first button and the question do not share a frame.
      return;
    }
    bidi_label(tr("Clear all saved searches?"));
    if (prefs_button(row, context, "##clear_confirm", tr_key("Clear history"), "clear_confirm")) {
      // Only a request is recorded; the saved searches are not touched here. Resetting the flag
      // below brings the first button back.
      state.clear_history_requested = true;
      state.clear_history_confirm = false;
    }
    if (prefs_button(row, context, "##clear_cancel", tr_key("Cancel"), "clear_cancel")) {
      state.clear_history_confirm = false;
    }
  });
}

}  // namespace

void prefs_general_page(PreferencesState& state, const PreferencesWindowContext& context) {
  // The controls write to the edited settings as they are used, while the clear request goes to
  // `state` itself because it is an action, not a setting.
  Settings& s = state.edited;
  prefs_language_row(s);
  prefs_gap();
  prefs_heading(tr_key("Appearance"));
  prefs_theme_row(s);
  prefs_gap();
  checkbox_row_body("##striped_rows", s.striped_rows, tr_key("Alternate gray and white result rows"));
  report_control(context, "check:striped_rows");
  checkbox_row_body("##arabic_loose", s.arabic_loose,
                    tr_key("Match Arabic letter variants (أ إ آ ا, ة ه, ى ي)"));
  prefs_gap();
  prefs_heading(tr_key("Search history"));
  checkbox_row_body("##keep_history", s.keep_history, tr_key("Keep search history"));
  prefs_history_limit_row(s);
  note_label(tr("History stays on this PC. Avoid searching for secrets when history is on."));
  prefs_clear_history_row(state, context);
  prefs_gap();
  prefs_heading(tr_key("Settings file"));
  path_label(settings_file_path(), ImGui::GetColorU32(ImGuiCol_TextDisabled));
}

}  // namespace nv
