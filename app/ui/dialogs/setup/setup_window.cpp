/*
 * Draws the setup window for one frame and writes what the user ticks, types or removes straight
 * into the caller's IndexChoice. show_setup_window takes a waiting browse answer first, then draws
 * the sections inside a scrolling child, the confirm row below that child, and the server form
 * last as a window of its own. The helpers keep nothing between frames: ticks, field text, browse
 * state and messages live in the choice, so the caller has to pass the same one again on the next
 * frame. The button row runs after the sections because it judges the choice as they have just
 * left it. The outcome travels back in SetupResult, whose kind keeps its default while the window
 * simply stays open.
 */
#include "ui/dialogs/setup/setup_window.h"

#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "core/rules/rule_texts.h"
#include "ui/dialogs/folder_list/folder_list_edit.h"
#include "ui/dialogs/servers/server_dialog.h"
#include "ui/i18n/tr.h"
#include "ui/text/bidi_widget_text.h"
#include "ui/widgets/floating_window.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/rows.h"
#include "ui/widgets/text_buttons.h"
#include "ui/widgets/text_field.h"

namespace nv {
namespace {

// The dummy has no width, so it only moves the cursor down. ImGui adds its normal item spacing to
// the 8 pixels.
void gap() { ImGui::Dummy(ImVec2(0.0f, 8.0f)); }

// A secondary line at the normal text size.
void weak_line(std::string_view text) { bidi_label(make_widget_text(std::string(text), TextStyle::kWeak)); }

// For display only. The path goes through rule_display_text first and is isolated last, so that it
// reads as one left-to-right run even inside a right-to-left sentence, such as the Arabic text for
// "My whole user folder ({path})". Rows act on the stored entry or its index and never on this
// text.
std::string shown_path(std::string_view path) { return isolate_ltr(rule_display_text(path)); }

// The box edits the caller's bool in place, so no change has to be reported back. An empty hover,
// the default, means that no hover text is shown. Ids repeat between the rows of a list, so
// callers in a loop must push an id of their own first.
void check(DirectionalArea& row, const char* id, bool& value, std::string_view label,
           std::string_view hover = {}) {
  const ItemResponse r = row.item([&] { return text_check_box(id, value, label); });
  if (r.hovered && !hover.empty()) show_hover_text(hover);
}

// Offers the user folder as a whole, or its subfolders one by one. The whole-folder box is drawn
// first, and its value then decides whether the subfolder boxes can be used.
void your_folders(IndexChoice& c) {
  strong_label(tr("Your folders"));
  directional_row("whole_user_folder", [&](DirectionalArea& row) {
    check(row, "##whole", c.whole_user_folder,
          tr_format("My whole user folder ({path})", {{"path", shown_path(c.user_folder)}}));
  });
  // Leaves before BeginDisabled, so the disabled scope is never opened without its matching
  // EndDisabled.
  if (c.user_subfolders.empty()) return;
  // With the whole folder ticked the subfolder boxes are greyed out, but their ticks are left as
  // they are. Unticking the whole folder brings the earlier selection back.
  ImGui::BeginDisabled(c.whole_user_folder);
  directional_wrapped_row("user_subfolders", [&](DirectionalArea& row) {
    for (std::size_t i = 0; i < c.user_subfolders.size(); ++i) {
      ChoiceEntry& e = c.user_subfolders[i];
      // Every box in this loop has the id "##sub"; the pushed index is what tells them apart.
      // Without it ImGui would see one widget drawn several times, and clicks could reach the
      // wrong one.
      ImGui::PushID(static_cast<int>(i));
      // The label is only the folder's display name, so the stored path is given as hover text to
      // show where the folder is.
      check(row, "##sub", e.ticked, folder_display_name(e.path), e.path);
      ImGui::PopID();
    }
  });
  ImGui::EndDisabled();
}

// The two buttons change the ticks before the boxes are drawn, so the boxes below show the new
// state in the same frame.
void drives_section(IndexChoice& c) {
  strong_label(tr("Drives"));
  // This row comes before the check for an empty list, so both buttons are present even when
  // "(none)" is shown below them.
  directional_wrapped_row("drive_buttons", [&](DirectionalArea& row) {
    if (row.item([&] { return text_button("##all_drives", tr("Index all drives")); }).clicked)
      tick_all_drives(c, true);
    if (row.item([&] { return text_button("##no_drives", tr("None")); }).clicked) tick_all_drives(c, false);
  });
  if (c.drives.empty()) {
    weak_line(tr("(none)"));
    return;
  }
  directional_wrapped_row("drives", [&](DirectionalArea& row) {
    for (std::size_t i = 0; i < c.drives.size(); ++i) {
      // All drive boxes share the id "##drive", so the index keeps them distinct, as in the
      // subfolder list.
      ImGui::PushID(static_cast<int>(i));
      check(row, "##drive", c.drives[i].ticked, isolate_ltr(c.drives[i].path));
      ImGui::PopID();
    }
  });
}

// Edits the given text in place and returns the response, from which the caller reads whether
// Enter was pressed.
TextFieldResponse folder_field(std::string& text) {
  TextFieldOptions options;
  // Fills the rest of the line but never goes below 100 pixels: with 560 available the field is
  // 560 wide, with 40 it is 100 and reaches past the visible edge.
  options.width = std::max(100.0f, ImGui::GetContentRegionAvail().x);
  options.hint = tr("/Volumes/share  or  /mnt/data");
  options.leave_on_enter = true;
  return text_field("setup_folder", text, options);
}

// Lists the added folders, each with its own remove button. A click is only noted during the loop
// and carried out after it.
void other_folder_rows(IndexChoice& c) {
  // Holds the index of the clicked row until the loop is over. Removing at once would shift the
  // list while it is being drawn: with three folders and a click on index 2, the label drawn right
  // after the button would read other_folders[2] from a list of two.
  std::optional<std::size_t> removed;
  for (std::size_t i = 0; i < c.other_folders.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    directional_row("other_folder", [&](DirectionalArea& row) {
      const ItemResponse x = row.item([&] { return text_button("##remove", "\u2715"); });
      if (x.hovered) show_hover_text(tr("Remove"));
      // The first click noted in a frame wins, so at most one folder is removed per frame and the
      // stored index still fits the list.
      if (x.clicked && !removed) removed = i;
      bidi_label(shown_path(c.other_folders[i]));
    });
    ImGui::PopID();
  }
  // Every row has been drawn by now, so the list may shrink. The removed row is gone from the next
  // frame on.
  if (removed) remove_other_folder(c, *removed);
}

// Shows the folders already added, then the field for a new one with its Add and Browse buttons,
// then the notes. Pressing Enter in the field and clicking Add take the same path.
void other_folders_section(IndexChoice& c, const BrowseHost& browse) {
  strong_label(tr("Other folders and network shares"));
  other_folder_rows(c);
  const TextFieldResponse field = folder_field(c.folder_field);
  // The field is drawn before the button row, so Enter is remembered here and handled together
  // with the Add click below.
  const bool enter = field.entered;
  directional_wrapped_row("folder_buttons", [&](DirectionalArea& row) {
    const bool add = row.item([&] { return text_button("##add", tr("Add")); }).clicked;
    // A refused text stays in the field to be corrected.
    if (add || enter) {
      // There are two places where a text can be refused: entry_folder_value may give no value,
      // and add_folder_to_choice may return false. The field is cleared only when both have
      // accepted it.
      if (std::optional<std::string> value = entry_folder_value(c.folder_field)) {
        if (add_folder_to_choice(c, *value)) c.folder_field.clear();
      }
    }
    // Whether the button is enabled and the reason shown when it is not are worked out from the
    // same two objects, the browse host and the browse state of this choice, so the two stay in
    // step.
    const bool pressed = row.item([&] {
      return text_button_if("##browse", tr("Browse folders..."), folder_browse_enabled(browse, c.browse),
                            tr(folder_browse_blocked_reason(browse, c.browse)));
    }).clicked;
    // The request carries kSetupFolderField as the name of the field it is for. Nothing is added
    // here: show_setup_window calls take_setup_browse_answer at the start of each frame to pick
    // the answer up.
    if (pressed) start_folder_browse(c.browse, browse, std::string(kSetupFolderField));
  });
  note_label(
      tr("Connect to a network share first (Finder: Go > Connect to Server, or mount it), then add its folder."));
  // Read after the buttons have run, so a message set while adding a folder in this frame is
  // visible at once.
  if (!c.message.empty()) note_label(c.message);
}

// These boxes write directly into the Settings inside the choice, whereas the folder and drive
// ticks are separate fields of the choice. The fourth box belongs to skip_build_folders, which
// does not carry the preset_ prefix of the other three.
void leave_out_section(Settings& s) {
  strong_label(tr("Leave out"));
  directional_wrapped_row("presets", [&](DirectionalArea& row) {
    check(row, "##preset_system", s.preset_system, tr("System folders"));
    check(row, "##preset_temporary", s.preset_temporary, tr("Temporary files and caches"));
    check(row, "##preset_application", s.preset_application, tr("Application data"));
    check(row, "##preset_build", s.skip_build_folders, tr("Developer build folders"));
  });
  note_label(tr("More exclusions: Tools > Preferences > Exclusions."));
}

void compressed_section(Settings& s) {
  strong_label(tr("Compressed files"));
  directional_row("archives", [&](DirectionalArea& row) {
    check(row, "##archives", s.index_archives, tr("Look inside compressed files (zip, 7z, rar, tar, gz)"));
  });
}

// The owner is put together anew on each frame from four members of the choice. show_setup_window
// builds one from the same four members for server_dialog, so the list drawn here and the form
// that saves into it belong together; a change to one set of members has to be made in both
// places.
void servers_section(IndexChoice& c, const ServerListDrawContext& servers) {
  ServerListOwner owner{c.settings.servers, c.server_form_state, c.server_notice, c.pending_secrets};
  draw_server_list(owner, servers);
}

// Draws everything that scrolls. The outer scope's own area is not used, because each section
// opens the rows it needs. This runs only on frames where BeginChild returns true, so nothing that
// must happen on every frame belongs in here.
void setup_body(IndexChoice& c, const BrowseHost& browse, const ServerListDrawContext& servers) {
  directional_scope("setup_body", [&](DirectionalArea&) {
    weak_line(tr("Choose the places to search. You can change this later in Tools > What to Index."));
    gap();
    your_folders(c);
    gap();
    drives_section(c);
    gap();
    other_folders_section(c, browse);
    gap();
    servers_section(c, servers);
    gap();
    leave_out_section(c.settings);
    gap();
    compressed_section(c.settings);
  });
}

// Takes the choice as const: this row only judges it and reports the outcome through result. It
// must be drawn after the sections so that a tick made in this frame already counts.
void setup_button_row(const IndexChoice& c, SetupResult& result) {
  // The test is made on the settings that confirming would produce, not on the single ticks, so
  // the button state and the delivered record follow the same rules.
  const bool empty = nothing_chosen(apply_index_choice(c));
  directional_row("setup_buttons", [&](DirectionalArea& row) {
    // Only the confirm button lies inside the disabled scope. Cancel and the note are drawn after
    // EndDisabled and stay usable when nothing is chosen.
    ImGui::BeginDisabled(empty);
    const std::string_view confirm = c.first_run ? tr("Start indexing") : tr("Apply");
    const bool confirmed = row.item([&] {
      return text_button("##confirm",
                         directional_rich_text(make_widget_text(std::string(confirm), TextStyle::kStrong)));
    }).clicked;
    ImGui::EndDisabled();
    // The check for empty is repeated here, so an empty choice cannot be delivered as done even if
    // the button were to report a click.
    if (confirmed && !empty) {
      result.kind = SetupResult::Kind::done;
      result.settings = apply_index_choice(c);
    }
    // On the first run the left side is false and the && stops there, so the button is not even
    // drawn. The order of the two operands matters.
    if (!c.first_run && row.item([&] { return text_button("##cancel", tr("Cancel")); }).clicked)
      result.kind = SetupResult::Kind::cancelled;
    if (empty) note_label(tr("Choose at least one folder or drive."));
  });
}

}  // namespace

// Call once per frame while the window is open, with the same choice each time. Both kinds of
// cancel, the button and the close box, end up as the same result kind, and settings are filled in
// only on confirm.
SetupResult show_setup_window(IndexChoice& choice, const BrowseHost& browse, const ServerListDrawContext& servers) {
  SetupResult result;
  // Comes before any drawing, so that a folder picked in the chooser is already part of the choice
  // when the sections and the confirm button look at it.
  take_setup_browse_answer(choice);
  const ImGuiViewport* v = ImGui::GetMainViewport();
  // Places the middle of the window on the middle of the viewport, because the pivot is 0.5, 0.5.
  // A viewport at 100, 50 with size 1200 x 800 gives the point 700, 450. The viewport's position
  // has to be added since it need not start at 0, 0. Appearing applies this only when the window
  // shows up, so the user can move it afterwards.
  ImGui::SetNextWindowPos(ImVec2(v->Pos.x + v->Size.x / 2, v->Pos.y + v->Size.y / 2), ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.5f));
  // The height is 640 unless the viewport is too low for it, and then 60 less than the viewport:
  // 800 gives 640, 600 gives 540. Like the position, it is set only when the window appears.
  ImGui::SetNextWindowSize(ImVec2(600, std::min(640.0f, v->Size.y - 60.0f)), ImGuiCond_Appearing);
  // Becomes false only through the close button. On the first run no pointer to it is passed, so
  // it stays true and the cancel at the end cannot happen.
  bool keep_open = true;
  if (begin_floating_window("setup", tr("What should Nelvo Find index?"), choice.first_run ? nullptr : &keep_open,
                            ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
    // Room below the scroll area for the separator, the buttons and the note.
    const float below = ImGui::GetFrameHeightWithSpacing() * 2 + ImGui::GetStyle().ItemSpacing.y * 2;
    // Whatever the button area does not need goes to the scrolling part. With a frame height plus
    // spacing of 23 and an item spacing of 4, below is 46 + 8 = 54, so 600 available pixels leave
    // 546. The minimum of 60 keeps the height positive in a very low window, where ImGui would
    // read zero or a negative value as a size relative to the remaining space.
    const float height = std::max(60.0f, ImGui::GetContentRegionAvail().y - below);
    if (ImGui::BeginChild("setup_scroll", ImVec2(0, height))) setup_body(choice, browse, servers);
    // ImGui requires EndChild after every BeginChild, also when that returned false, so it stands
    // outside the if.
    ImGui::EndChild();
    ImGui::Separator();
    // Drawn outside the child, so the buttons stay in view however far the sections are scrolled.
    setup_button_row(choice, result);
  }
  // Called whether or not begin_floating_window returned true, which is why it stands after the
  // closing brace.
  end_floating_window();
  // The server form floats over this window and saves into its list.
  ServerListOwner owner{choice.settings.servers, choice.server_form_state, choice.server_notice,
                        choice.pending_secrets};
  // Called after the setup window has ended, so the form is not nested in it, and outside the if
  // above, so it also runs on frames where the window's content is skipped.
  server_dialog(owner, servers);
  // Decided last, so closing the window wins over a confirm reported in the same frame.
  if (!keep_open) result.kind = SetupResult::Kind::cancelled;
  return result;
}

}  // namespace nv
