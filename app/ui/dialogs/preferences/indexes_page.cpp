/*
 * Draws the index settings from top to bottom, each section writing straight into the edited
 * settings when a control is used. What must outlast a frame but is not a setting, such as the
 * selected folder, messages and the server form, stays in the page state. The database location
 * and the folder list share one chooser slot and claim their answers by field name. The server
 * list and the server form are drawn by separate entry points over the same data.
 */
#include "ui/dialogs/preferences/indexes_page.h"

#include <imgui.h>

#include <string>
#include <vector>

#include "core/base/translate.h"
#include "ui/dialogs/folder_list/folder_list_editor.h"
#include "ui/dialogs/preferences/page_rows.h"
#include "ui/dialogs/servers/server_dialog.h"
#include "ui/i18n/tr.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/menu_entries.h"
#include "ui/widgets/rows.h"
#include "ui/widgets/text_buttons.h"
#include "ui/widgets/text_field.h"

namespace nv {
namespace {

// Used both to open the chooser and to claim its answer. It must differ from the "folders"
// identifier of the folder list, which shares the slot, or one could take the other's answer.
constexpr const char* kIndexFolderField = "index_folder";

// Without the last two arguments the button is enabled and has no reason to show, as "Default"
// uses it.
bool button(DirectionalArea& row, const char* id, std::string_view source, bool enabled = true,
            std::string_view disabled_reason = {}) {
  return row.item([&] { return text_button_if(id, tr(source), enabled, tr(disabled_reason)); }).clicked;
}

bool exclusions_link() {
  bool clicked = false;
  // The click is carried out through the captured local, since the row's body returns nothing.
  directional_row("prefs_exclusions_link", [&](DirectionalArea& row) {
    clicked = row.item([&] { return menu_entry(tr_key("Exclusions")).fit_to_content().add().clicked; });
    note_label(tr("Choose default presets and custom exclusions."));
  });
  return clicked;
}

void database_location(IndexesPageState& page, Settings& s, const PageContext& context) {
  // Taken before the field is drawn, so the field, the error text and the Browse button already
  // reflect the answer in this frame.
  if (auto answer = take_folder_browse(context.browse, kIndexFolderField)) {
    take_index_folder_choice(s, page.index_folder_error, *answer);
  }
  prefs_gap();
  prefs_heading(tr_key("Database location"));
  note_label(tr("The folder where the index file (index.bin) is kept."));
  // There may be no surrounding directional area; the width then comes from ImGui's remaining
  // content region.
  DirectionalArea* area = current_directional_area();
  TextFieldOptions options;
  options.width = area != nullptr ? area->width() : ImGui::GetContentRegionAvail().x;
  // ImGui shows a hint only while the field is empty, so clearing the field with "Default" brings
  // the settings folder into view.
  options.hint = page.cache.settings_folder();
  options.hint_is_path = true;
  directional_row("prefs_index_folder", [&](DirectionalArea& row) {
    row.item([&] { text_field("##index_folder", s.index_folder, options); });
  });
  directional_wrapped_row("prefs_database_location_row", [&](DirectionalArea& row) {
    const bool can_browse = folder_browse_enabled(context.host, context.browse);
    if (button(row, "##browse_index_folder", tr_key("Browse..."), can_browse,
               folder_browse_blocked_reason(context.host, context.browse))) {
      start_folder_browse(context.browse, context.host, kIndexFolderField);
    }
    if (button(row, "##default_index_folder", tr_key("Default"))) {
      s.index_folder.clear();
      // The error belonged to an earlier choice, which no longer applies once the folder is
      // cleared.
      page.index_folder_error.clear();
    }
  });
  if (!page.index_folder_error.empty()) note_label(page.index_folder_error);
  note_label(page.cache.index_file_note(s));
}

void local_drives(Settings& s, const PageContext& context) {
  prefs_gap();
  prefs_heading(tr_key("Local drives"));
  checkbox_row_body("##all_fixed_drives", s.all_fixed_drives, tr_key("Index all local hard drives automatically"));
  // With no drives to list, the checkbox above is still offered; only the row of drives is left
  // out.
  if (context.local_drives.empty()) return;
  // Read after the checkbox was drawn, so unticking it disables the drives in the same frame.
  const bool enabled = s.all_fixed_drives;
  ImGui::BeginDisabled(!enabled);
  directional_wrapped_row("prefs_drive_checkboxes", [&](DirectionalArea& row) {
    for (std::size_t i = 0; i < context.local_drives.size(); ++i) {
      const std::string& drive = context.local_drives[i];
      // Worked out from the settings anew each frame. The local copy reaches them only through
      // set_drive_ticked after a click.
      bool ticked = drive_ticked(s, drive);
      // Every box has the identifier "##drive"; the pushed index is what lets ImGui tell them
      // apart.
      ImGui::PushID(static_cast<int>(i));
      const bool clicked = row.item([&] { return text_check_box("##drive", ticked, drive).clicked; });
      ImGui::PopID();
      // The extra test of `enabled` keeps the settings unchanged even if a click is reported for a
      // disabled box.
      if (clicked && enabled) set_drive_ticked(s, drive, ticked);
    }
  });
  ImGui::EndDisabled();
}

void memory_limit(IndexesPageState& page, Settings& s) {
  prefs_gap(4.0f);
  directional_row("prefs_memory_limit_row", [&](DirectionalArea& row) {
    bidi_label(tr("Index memory limit (MB, 0 = automatic)"));
    row.item([&] {
      // The lower limit is 0 so that the automatic setting can be reached by dragging. At 16 per
      // pixel a drag of 10 pixels adds 160 MB, and the result is held between 0 and 3500.
      static constexpr std::uint64_t kMin = 0, kMax = 3500;
      ImGui::SetNextItemWidth(120.0f);
      ImGui::DragScalar("##index_memory_mb", ImGuiDataType_U64, &s.index_memory_mb, 16.0f, &kMin, &kMax, "%llu",
                        ImGuiSliderFlags_AlwaysClamp);
    });
  });
  note_label(page.cache.automatic_memory_note());
}

void folders(IndexesPageState& page, Settings& s, const PageContext& context) {
  prefs_gap();
  prefs_heading(tr_key("Folders"));
  note_label(tr("Extra absolute folders to index, including mounted volumes."));
  // Computed after local_drives has run, so a drive ticked or unticked in this frame already
  // counts. The list keeps only a pointer to this vector, which must therefore live until the
  // editor returns.
  const std::vector<std::string> covering = covering_drives(s, context.local_drives);
  // Passing the address selects folder mode even when the vector is empty, so additions still go
  // through the covering check and report their outcome.
  FolderListRefs list{s.folders, page.folder_selection, page.message, &covering};
  folder_list_editor("folders", list, page.folder_field, tr_key("/home/work"), context.host, context.browse);
}

// Hands on the chooser, parent window and repaint call, but not the page's browse slot.
ServerListDrawContext server_context(const PageContext& context) {
  ServerListDrawContext server;
  server.chooser = context.host.chooser;
  server.parent_window = context.host.parent_window;
  server.repaint = context.host.repaint;
  return server;
}

void servers(IndexesPageState& page, Settings& s, const PageContext& context) {
  prefs_gap();
  ServerListOwner owner = indexes_server_owner(page, s);
  draw_server_list(owner, server_context(context));
  note_label(tr("Adding or removing a server rebuilds the index."));
}

void compressed_files(Settings& s) {
  prefs_gap();
  prefs_heading(tr_key("Compressed files"));
  checkbox_row_body("##index_archives", s.index_archives,
                    tr_key("Look inside compressed files (zip, 7z, rar, tar, gz)"));
  note_label(tr("Off by default: every compressed file is read once and its contents use memory. Changing this "
                "rebuilds the index."));
}

}  // namespace

// Both the list on the page and the server form get their owner here, so they work on the same
// servers, form state, notice and pending secrets.
ServerListOwner indexes_server_owner(IndexesPageState& page, Settings& edited) {
  return ServerListOwner{edited.servers, page.server_form, page.server_notice, page.pending_secrets};
}

// Not called by draw_indexes_page, so the caller has to call it as well for the form to appear.
void draw_indexes_server_form(IndexesPageState& page, Settings& edited, const PageContext& context) {
  ServerListOwner owner = indexes_server_owner(page, edited);
  server_dialog(owner, server_context(context));
}

IndexesPageResult draw_indexes_page(IndexesPageState& page, Settings& edited, const PageContext& context) {
  IndexesPageResult result;
  // True only in the frame of the click, so the caller must act on the result at once. The rest of
  // the page is still drawn in that frame.
  result.show_exclusions = exclusions_link();
  prefs_gap();
  prefs_heading(tr_key("Keeping the index current"));
  checkbox_row_body("##check_on_startup", edited.check_on_startup,
                    tr_key("Check every folder on every launch (slower)"));
  note_label(tr("Normally reuses recent sources, follows live changes, and checks each source every 24 hours. "
                "Changes made while closed appear after Refresh (F5) or the next check. Unavailable sources retry "
                "after 15 minutes."));
  database_location(page, edited, context);
  // Comes before the folders section, which derives its covering drives from the ticks set here.
  local_drives(edited, context);
  memory_limit(page, edited);
  folders(page, edited, context);
  servers(page, edited, context);
  compressed_files(edited);
  return result;
}

}  // namespace nv
