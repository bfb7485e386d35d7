/*
 * Builds the menu of a results row as plain lists and draws them as a popup, returning what was
 * clicked instead of acting on it. A request passes through three steps: open() only stores the
 * row, entry and position; open_row() opens the popup in a later frame; draw() shows it and fills
 * the choice. Since draw() returns at once while the popup is closed, open_row() has to run before
 * it for a new menu to appear. The entry lists are rebuilt in each drawn frame, so availability
 * follows the current facts.
 */
#include "ui/window/context_menu.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "core/base/translate.h"
#include "ui/i18n/language.h"
#include "ui/i18n/tr.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/menu_button.h"
#include "ui/widgets/menu_entries.h"
#include "ui/widgets/menu_entry_parts.h"

namespace nv {

namespace {

constexpr std::string_view kExcludeFromIndex = tr_key("Exclude from index");

// Folder names starting with one of these offer a rule for all such folders.
constexpr std::string_view kFolderMarkers = "#$._~";

// Hashed from a fixed string without the current window's id stack, so opening, testing and
// drawing agree on the id wherever they are called from.
ImGuiID popup_id() { return ImHashStr("result_context_menu"); }

ContextEntry entry(std::string_view label, CommandId id, const CommandFacts& facts) {
  ContextEntry e;
  e.label = label;
  e.command = Command{id};
  e.availability = command_availability(e.command, CommandSource::context_menu, facts);
  return e;
}

ContextEntry separator() { return ContextEntry{.kind = ContextEntry::Kind::separator}; }

// Paths and names keep their own left-to-right order inside an Arabic
// sentence: unisolated, "/srv/.cache" would read "srv/.cache/" there.
std::string fill(std::string_view label, std::string_view placeholder, const std::string& value) {
  if (placeholder.empty()) return std::string(tr(label));
  const std::string isolated = isolate_ltr(value);
  const TrValue v{placeholder, isolated};
  return tr_format(label, &v, 1);
}

// A labelled entry of either list; true when it acted.
bool draw_entry(std::string_view label, std::string_view placeholder, const std::string& value,
                const Availability& a, std::string_view hover_when_enabled = {}) {
  MenuResponse r = icon_menu_item(label, fill(label, placeholder, value), MenuMark::kEmpty, false).add(a.enabled);
  // A disabled entry with an empty reason gets no hover text; an enabled one can show the rule it
  // stands for instead.
  if (r.hovered && !a.enabled && !a.reason.empty()) show_hover_text(tr(a.reason));
  if (r.hovered && a.enabled && !hover_when_enabled.empty()) show_hover_text(isolate_ltr(hover_when_enabled));
  return r.clicked;
}

}  // namespace

std::vector<ContextEntry> context_menu_entries(std::optional<std::uint64_t> group_count, const CommandFacts& facts) {
  using C = CommandId;
  std::vector<ContextEntry> list;
  // Tests for presence, not for a non-zero count. A count of 3 reads "Show all 3 locations".
  if (group_count) {
    ContextEntry e = entry(tr_key("Show all {count} locations"), C::show_all_locations, facts);
    e.placeholder = "count";
    e.value = std::to_string(*group_count);
    list.push_back(std::move(e));
  }
  list.push_back(entry(tr_key("Open"), C::open, facts));
  list.push_back(entry(tr_key("Open with..."), C::open_with, facts));
  list.push_back(entry(tr_key("Preview file"), C::preview, facts));
  list.push_back(entry(tr_key("Open containing folder"), C::open_path, facts));
  list.push_back(separator());
  // Made like an ordinary entry so that its availability follows the same rules; only the kind is
  // changed, which makes draw() treat it as a submenu.
  ContextEntry exclude = entry(kExcludeFromIndex, C::exclude_from_index, facts);
  exclude.kind = ContextEntry::Kind::exclude_submenu;
  list.push_back(std::move(exclude));
  list.push_back(separator());
  list.push_back(entry(tr_key("Export selected as TXT..."), C::export_selected, facts));
  list.push_back(entry(tr_key("Copy selected to..."), C::copy_to, facts));
  list.push_back(entry(tr_key("Move selected to..."), C::move_to, facts));
  list.push_back(entry(tr_key("Delete selected..."), C::delete_selected, facts));
  list.push_back(separator());
  list.push_back(entry(tr_key("Copy Full Name to Clipboard"), C::copy_full_name, facts));
  list.push_back(entry(tr_key("Copy Path to Clipboard"), C::copy_path, facts));
  list.push_back(entry(tr_key("Copy Name to Clipboard"), C::copy_name, facts));
  return list;
}

// Only the extension and folder_start requests carry their text; the others leave it empty, even
// where the label shows a path or name. For a folder named ".cache" the list is: this folder, any
// folder named ".cache" (hover "*\.cache"), any folder starting with "." (hover ".*", request text
// "."), and the custom rule.
std::vector<ExcludeRuleEntry> exclude_rule_entries(const RowRecord* record) {
  using K = ExclusionRequestKind;
  std::vector<ExcludeRuleEntry> list;
  if (record == nullptr) return list;
  const RowRecord& r = *record;
  if (r.is_folder) {
    list.push_back({tr_key("This folder only: {path}"), "path", r.full_path, {}, {K::folder_path, {}}});
    list.push_back({tr_key("Any folder named {name}"), "name", r.name, "*\\" + r.name, {K::name, {}}});
    // The empty test comes first because front() on an empty string is undefined.
    if (!r.name.empty() && kFolderMarkers.find(r.name.front()) != std::string_view::npos) {
      std::string marker(1, r.name.front());
      list.push_back(
          {tr_key("Any folder starting with {marker}"), "marker", marker, marker + "*", {K::folder_start, marker}});
    }
  } else {
    // The template supplies the dot, so "txt" reads "*.txt"; without an extension the rule would
    // be a bare "*.".
    if (!r.extension.empty())
      list.push_back({tr_key("This file type (*.{ext})"), "ext", r.extension, {}, {K::extension, r.extension}});
    list.push_back({tr_key("Any file named {name}"), "name", r.name, {}, {K::name, {}}});
    list.push_back({tr_key("Files in this folder: {path}"), "path", r.folder_path, {}, {K::folder_path, {}}});
  }
  list.push_back({tr_key("Custom rule..."), {}, {}, {}, {K::custom_rule, {}}});
  return list;
}

void ResultContextMenu::open(RowIndex row, EntryId entry, Point2 at, bool fixed) {
  const bool same = row == row_ && entry == entry_;
  // A repeated request for the same row and entry keeps the first position and frame number. The
  // same row with another entry counts as a new request.
  if (same && (opening_ || ImGui::IsPopupOpen(popup_id(), ImGuiPopupFlags_None))) return;
  row_ = row;
  entry_ = entry;
  at_ = at;
  fixed_ = fixed;
  opening_ = true;
  asked_frame_ = ImGui::GetFrameCount();
}

// Asked for in frame 10 and opened in frame 11, the menu needs frames through 12: the opening flag
// covers the wait, then the frame that opened it and the one after it count. A shown frame of -1
// means that no popup was opened yet.
bool ResultContextMenu::needs_frame() const {
  return opening_ || (shown_frame_ >= 0 && ImGui::GetFrameCount() <= shown_frame_ + 1);
}

std::optional<RowIndex> ResultContextMenu::open_row() {
  const ImGuiID id = popup_id();
  // Strictly later than the asking frame, so calling this again in the same frame leaves the
  // request waiting.
  if (opening_ && ImGui::GetFrameCount() > asked_frame_) {
    opening_ = false;
    shown_frame_ = ImGui::GetFrameCount();
    ImGui::OpenPopupEx(id, ImGuiPopupFlags_None);
  }
  if (!ImGui::IsPopupOpen(id, ImGuiPopupFlags_None)) return std::nullopt;
  return row_;
}

ContextMenuChoice ResultContextMenu::draw(std::optional<EntryId> entry, std::optional<std::uint64_t> group_count,
                                          const RowRecord* record, const CommandFacts& facts, bool show_exclude) {
  ContextMenuChoice choice;
  // Set before the early returns; a choice with neither command nor exclusion means that nothing
  // was picked.
  choice.row = row_;
  const ImGuiID id = popup_id();
  if (!ImGui::IsPopupOpen(id, ImGuiPopupFlags_None)) return choice;
  // A row that has no entry any more compares unequal too, so the menu also closes when the
  // results shrink past it. Closing down to the current begin level takes an open submenu along
  // but keeps any popup this call is nested in.
  if (entry != entry_) {
    // The row shows another entry now (a new result): acting on it would act
    // on something the user did not click.
    ImGui::ClosePopupToLevel(GImGui->BeginPopupStack.Size, true);
    return choice;
  }
  ImVec2 pos(at_.x, at_.y);
  if (!fixed_) {
    // At the pointer, extending towards the reading direction's end (to the
    // left in Arabic) and kept on screen.
    const ImGuiViewport* v = ImGui::GetMainViewport();
    // Uses the size measured in the previous drawn frame, as this frame's size is not known before
    // the window begins.
    pos = menu_popup_position(pos, pos, last_size_, v->Pos, ImVec2(v->Pos.x + v->Size.x, v->Pos.y + v->Size.y),
                              ui_is_right_to_left());
  }
  // Applied in every frame, so the position is corrected once the real size has been measured.
  ImGui::SetNextWindowPos(pos, ImGuiCond_Always);
  if (!begin_menu_popup(id, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                               ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove))
    return choice;
  // Must be read between begin and end, while the menu is the current window.
  last_size_ = ImGui::GetWindowSize();
  for (const ContextEntry& e : context_menu_entries(group_count, facts)) {
    switch (e.kind) {
      case ContextEntry::Kind::separator:
        ImGui::Separator();
        break;
      case ContextEntry::Kind::entry:
        if (draw_entry(e.label, e.placeholder, e.value, e.availability)) choice.command = e.command;
        break;
      case ContextEntry::Kind::exclude_submenu:
        // Only a refusal with a reason takes this path. One without, such as a row with no record
        // or a running exclusion update, falls through to the submenu, drawn disabled.
        if (!e.availability.enabled && !e.availability.reason.empty()) {
          // Items inside compressed files and on servers cannot be excluded:
          // a plain disabled entry that says why.
          draw_entry(e.label, {}, {}, e.availability);
          break;
        }
        ImGui::PushID("exclude");
        // The submenu is ended only when it began, but the id pushed above is popped either way to
        // keep the id stack balanced.
        if (begin_submenu(kExcludeFromIndex, show_exclude, e.availability.enabled)) {
          for (const ExcludeRuleEntry& rule : exclude_rule_entries(record))
            if (draw_entry(rule.label, rule.placeholder, rule.value, Availability{}, rule.hover))
              choice.exclusion = rule.request;
          end_submenu();
        }
        ImGui::PopID();
        break;
    }
  }
  // Reached only after begin_menu_popup succeeded; its failure returns earlier without this call.
  end_menu_popup();
  return choice;
}

}  // namespace nv
