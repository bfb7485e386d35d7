// The Exclusions page: the rule that "Custom rule..." brings, the four
// presets, hidden and system files, and the custom rules (folders, file
// patterns with one row per machine-made rule, include-only files).
#include <imgui.h>

#include <cstddef>
#include <string>

#include "core/base/translate.h"
#include "core/rules/rule_texts.h"
#include "ui/dialogs/folder_list/folder_list_editor.h"
#include "ui/dialogs/preferences/exclusions_model.h"
#include "ui/dialogs/preferences/page_rows.h"
#include "ui/dialogs/preferences/preferences_window.h"
#include "ui/i18n/tr.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/path_label.h"
#include "ui/widgets/rows.h"
#include "ui/widgets/text_buttons.h"
#include "ui/widgets/text_field.h"

namespace nv {

namespace {

float full_width() { return std::max(ImGui::GetContentRegionAvail().x, 10.0f); }

// The rule "Custom rule..." brought, while it is pending.
void pending_rule_section(PreferencesState& state, const PreferencesWindowContext& context) {
  if (!state.pending_rule) return;
  bidi_label(tr(state.pending_rule_kind == 1 ? tr_key("New folder rule (* and ?)") : tr_key("New file rule (* and ?)")));
  TextFieldOptions options;
  options.width = full_width();
  options.take_focus = state.focus_pending_rule;
  options.leave_on_enter = true;
  // The field stands at the top of the page: a page scrolled down comes back
  // up, and the focus waits until the field is drawn.
  if (state.focus_pending_rule) ImGui::SetScrollY(0.0f);
  const TextFieldResponse field = text_field("custom-exclusion-rule", *state.pending_rule, options);
  if (field.max.y > field.min.y) state.focus_pending_rule = false;
  if (context.on_control) context.on_control("custom-exclusion-rule", field.min, field.max);
  bool add = field.entered;
  directional_row("prefs_add_rule", [&](DirectionalArea& row) {
    add |= prefs_button(row, context, "##add_rule", tr_key("Add rule"), "add_rule");
  });
  if (add) {
    state.pending_rule_message =
        add_pending_rule(state.edited, state.pending_rule, state.pending_rule_kind).value_or(std::string());
  }
  if (state.pending_rule && !state.pending_rule_message.empty()) note_label(state.pending_rule_message);
  prefs_gap();
}

void presets_section(Settings& s) {
  prefs_heading(tr_key("Default exclusion presets"));
  checkbox_row_body("##preset_temporary", s.preset_temporary, tr_key("Temporary files and caches"));
  checkbox_row_body("##preset_application", s.preset_application, tr_key("Application data"));
  checkbox_row_body("##preset_system", s.preset_system, tr_key("System"));
  checkbox_row_body("##skip_build_folders", s.skip_build_folders, tr_key("Developer build folders"));
  note_label(tr("Presets keep your custom exclusions unchanged."));
  note_label(tr("Program Files remains indexed. Developer folders: target, node_modules, .git, __pycache__, .venv, "
                ".gradle, .next. No bin, obj, or dist."));
  note_label(tr("Untick a preset to include its locations again without rebuilding."));
}

// The "Exclude folders" list in plain mode: duplicates by ASCII case are
// not added, nothing is reported but a refused text.
void exclude_folders_list(PreferencesState& state, const PreferencesWindowContext& context) {
  FolderListRefs list{state.edited.exclude_folders, state.excluded_folder_selection, state.excluded_folder_message,
                      nullptr};
  folder_list_editor("excl", list, state.excluded_folder_field, tr_key("node_modules"), context.host, state.browse);
}

// The pattern field keeps its own text while it holds the focus, so that a
// ";" typed at its end survives until the next pattern follows; every change
// is written back at once.
void pattern_field(PreferencesState& state, const PreferencesWindowContext& context) {
  Settings& s = state.edited;
  std::string text = state.pattern_text ? *state.pattern_text : pattern_field_text(s.exclude_files);
  TextFieldOptions options;
  options.width = full_width();
  options.hint = "*.tmp;~$*;thumbs.db";
  const TextFieldResponse field = text_field("file-wildcard-rules", text, options);
  if (context.on_control) context.on_control("file-wildcard-rules", field.min, field.max);
  if (field.changed) s.exclude_files = exclude_files_with_patterns(s.exclude_files, text);
  if (field.focused) {
    state.pattern_text = std::move(text);
  } else {
    state.pattern_text.reset();
  }
}

// One row per machine-made rule, each with "Remove".
void machine_rule_rows(PreferencesState& state, const PreferencesWindowContext& context) {
  Settings& s = state.edited;
  const ExcludeFilesParts parts = exclude_files_parts(s.exclude_files);
  std::optional<std::string> removed;
  for (std::size_t i = 0; i < parts.machine.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    const std::string id = "literal-file-rule" + std::to_string(i);
    directional_row(id.c_str(), [&](DirectionalArea& row) {
      path_label(rule_display_text(parts.machine[i]), ImGui::GetColorU32(ImGuiCol_Text));
      if (prefs_button(row, context, "##remove_rule", tr_key("Remove"), "remove_rule:" + std::to_string(i))) {
        removed = parts.machine[i];
      }
    });
    ImGui::PopID();
  }
  if (removed) s.exclude_files = exclude_files_without(s.exclude_files, *removed);
}

void exclusion_editor(PreferencesState& state, const PreferencesWindowContext& context) {
  Settings& s = state.edited;
  prefs_heading(tr_key("Exclude folders"));
  note_label(tr("With a slash it matches the full path (/tmp, /*/cache); without, the folder name anywhere "
                "(node_modules, *cache*). regex: works too."));
  exclude_folders_list(state, context);
  prefs_gap();
  prefs_heading(tr_key("Exclude files"));
  pattern_field(state, context);
  machine_rule_rows(state, context);
  note_label(tr("Names or wildcards separated by ; or , (a slash matches the full path; regex: works too)"));
  prefs_gap(6.0f);
  prefs_heading(tr_key("Include only files"));
  TextFieldOptions options;
  options.width = full_width();
  options.hint = tr("leave empty to include all files");
  text_field("only_files", s.only_files, options);
  note_label(tr("When set, only files matching these wildcards are indexed (e.g. *.pdf;*.docx). Folders are always "
                "indexed."));
}

}  // namespace

void prefs_exclusions_page(PreferencesState& state, const PreferencesWindowContext& context) {
  Settings& s = state.edited;
  pending_rule_section(state, context);
  presets_section(s);
  prefs_gap(4.0f);
  prefs_heading(tr_key("Custom exclusions"));
  checkbox_row_body("##skip_hidden", s.skip_hidden, tr_key("Exclude hidden files and folders"));
  checkbox_row_body("##skip_system", s.skip_system, tr_key("Exclude system files and folders"));
  prefs_gap();
  checkbox_row_body("##skip_rules_enabled", s.skip_rules_enabled, tr_key("Enable exclude list"));
  report_control(context, "check:skip_rules_enabled");
  const bool enabled = s.skip_rules_enabled;
  ImGui::BeginDisabled(!enabled);
  exclusion_editor(state, context);
  ImGui::EndDisabled();
}

}  // namespace nv
