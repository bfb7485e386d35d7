#include "ui/widgets/menu_button.h"

#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "ui/i18n/language.h"
#include "ui/i18n/tr.h"
#include "ui/widgets/menu_entries.h"

namespace nv {

namespace {

constexpr ImGuiWindowFlags kMenuFlags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                                        ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings;

// A popup's size is known only once it was drawn; the parent window keeps
// the last one under the popup's id, for placing it in the next frame.
ImGuiID size_key(ImGuiID popup, int axis) { return ImHashData(&axis, sizeof axis, popup); }

ImVec2 remembered_size(ImGuiWindow* parent, ImGuiID popup) {
  return ImVec2(parent->StateStorage.GetFloat(size_key(popup, 0), 0.0f),
                parent->StateStorage.GetFloat(size_key(popup, 1), 0.0f));
}

void remember_size(ImGuiWindow* parent, ImGuiID popup, ImVec2 size) {
  parent->StateStorage.SetFloat(size_key(popup, 0), size.x);
  parent->StateStorage.SetFloat(size_key(popup, 1), size.y);
}

void screen_rect(ImVec2& min, ImVec2& max) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  min = viewport->Pos;
  max = ImVec2(viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y);
}

// Whether the pointer moves from the entry towards the open submenu
// `child`, inside the triangle between its previous position and the
// submenu's near edge: then leaving the entry does not close the submenu.
bool moving_towards(ImGuiWindow* window, ImGuiWindow* child) {
  ImGuiContext& g = *GImGui;
  const ImRect next = child->Rect();
  const bool child_right = window->Pos.x < child->Pos.x;
  ImVec2 a(g.IO.MousePos.x - g.IO.MouseDelta.x, g.IO.MousePos.y - g.IO.MouseDelta.y);
  ImVec2 b = child_right ? next.GetTL() : next.GetTR();
  ImVec2 c = child_right ? next.GetBL() : next.GetBR();
  const float extra = ImClamp(ImFabs(a.x - b.x) * 0.30f, 5.0f, 30.0f);
  a.x += child_right ? -0.5f : +0.5f;
  b.y = a.y + ImMax((b.y - extra) - a.y, -100.0f);
  c.y = a.y + ImMin((c.y + extra) - a.y, +100.0f);
  return ImTriangleContainsPoint(a, b, c, g.IO.MousePos);
}

// Menus open from inside panels that narrow the window padding and item
// spacing for their own layout; a menu takes the values the style had before
// any of that. Pushed before a menu's popup begins, popped after it ends.
ImVec2 unpushed(ImGuiStyleVar var, ImVec2 current) {
  ImGuiContext& g = *GImGui;
  for (const ImGuiStyleMod& mod : g.StyleVarStack)
    if (mod.VarIdx == var) return ImVec2(mod.BackupFloat[0], mod.BackupFloat[1]);
  return current;
}

void push_menu_style() {
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 padding = unpushed(ImGuiStyleVar_WindowPadding, style.WindowPadding);
  const ImVec2 spacing = unpushed(ImGuiStyleVar_ItemSpacing, style.ItemSpacing);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, spacing);
}

void pop_menu_style() { ImGui::PopStyleVar(2); }

}  // namespace

MenuBar::MenuBar(std::span<const std::string_view> labels, std::optional<std::size_t> forced)
    : labels_(labels), forced_(forced) {
  ImGuiContext& g = *GImGui;
  level_ = g.BeginPopupStack.Size;
  ids_.reserve(labels.size());
  for (std::string_view label : labels) ids_.push_back(ImGui::GetID(label.data(), label.data() + label.size()));
  mins_.resize(labels.size());
  maxs_.resize(labels.size());
  if (forced_ && *forced_ < ids_.size() && !ImGui::IsPopupOpen(ids_[*forced_], ImGuiPopupFlags_None))
    ImGui::OpenPopupEx(ids_[*forced_], ImGuiPopupFlags_None);
  was_open_ = open_index();
}

std::optional<std::size_t> MenuBar::open_index() const {
  ImGuiContext& g = *GImGui;
  if (g.OpenPopupStack.Size <= level_) return std::nullopt;
  const ImGuiID open = g.OpenPopupStack[level_].PopupId;
  for (std::size_t i = 0; i < ids_.size(); ++i)
    if (ids_[i] == open) return i;
  return std::nullopt;
}

MenuResponse MenuBar::title(std::size_t i) {
  ImGuiContext& g = *GImGui;
  const bool menus_open = was_open_.has_value();
  const bool this_open = was_open_ == i;
  // While one of the bar's menus is open it holds the focus, and the toolkit
  // would let nothing under it react to the pointer; the titles must, so the
  // pointer can move from one menu to the next.
  ImGuiWindow* focused = g.NavWindow;
  if (menus_open) g.NavWindow = ImGui::GetCurrentWindow();
  MenuResponse r = menu_title(labels_[i]).fit_to_content().opens_menu().selected(this_open).add();
  if (menus_open) g.NavWindow = focused;
  mins_[i] = r.min;
  maxs_[i] = r.max;
  if (this_open && r.clicked) {
    // A click on the open menu's title closes it (a forced menu stays).
    if (forced_ != i) want_close_ = true;
  } else if (r.clicked || (r.hovered && menus_open && !this_open)) {
    want_open_ = i;
  }
  return r;
}

std::optional<std::size_t> MenuBar::begin_open_menu() {
  if (want_close_ && open_index()) ImGui::ClosePopupToLevel(level_, true);
  if (want_open_) ImGui::OpenPopupEx(ids_[*want_open_], ImGuiPopupFlags_None);
  std::optional<std::size_t> open = open_index();
  if (!open) return std::nullopt;
  ImGuiWindow* bar = ImGui::GetCurrentWindow();
  ImVec2 screen_min, screen_max;
  screen_rect(screen_min, screen_max);
  const ImVec2 size = remembered_size(bar, ids_[*open]);
  ImGui::SetNextWindowPos(
      menu_popup_position(mins_[*open], maxs_[*open], size, screen_min, screen_max, ui_is_right_to_left()),
      ImGuiCond_Always);
  if (!begin_menu_popup(ids_[*open], kMenuFlags)) return std::nullopt;
  remember_size(bar, ids_[*open], ImGui::GetWindowSize());
  return open;
}

void MenuBar::end_menu() { end_menu_popup(); }

bool begin_menu_popup(ImGuiID id, ImGuiWindowFlags flags) {
  push_menu_style();
  if (ImGui::BeginPopupEx(id, flags)) return true;
  pop_menu_style();
  return false;
}

void end_menu_popup() {
  ImGui::EndPopup();
  pop_menu_style();
}

bool begin_submenu(std::string_view label, bool open_now, bool enabled) {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  if (window->SkipItems) return false;
  const ImGuiID id = window->GetID(label.data(), label.data() + label.size());
  if (open_now && enabled && !ImGui::IsPopupOpen(id, ImGuiPopupFlags_None)) ImGui::OpenPopupEx(id, ImGuiPopupFlags_None);
  bool menu_is_open = ImGui::IsPopupOpen(id, ImGuiPopupFlags_None);
  const bool rtl = ui_is_right_to_left();

  MenuResponse r = icon_menu_item(label, tr(label), MenuMark::kEmpty, false)
                       .submenu_arrow()
                       .opens_menu()
                       .selected(menu_is_open)
                       .add(enabled);
  const bool hovered = r.hovered && enabled;

  // The submenu this window has open, if any.
  ImGuiWindow* child = nullptr;
  if (g.BeginPopupStack.Size < g.OpenPopupStack.Size &&
      g.OpenPopupStack[g.BeginPopupStack.Size].SourceWindow == window)
    child = g.OpenPopupStack[g.BeginPopupStack.Size].Window;
  const bool towards = g.HoveredWindow == window && child != nullptr && moving_towards(window, child);

  bool want_open = false;
  bool want_close = false;
  // Resting on another entry of this menu closes the submenu.
  if (menu_is_open && !hovered && g.HoveredWindow == window && g.HoveredIdPreviousFrame != 0 &&
      g.HoveredIdPreviousFrame != r.id && !towards)
    want_close = true;
  if (!menu_is_open && (r.clicked || (hovered && !towards))) want_open = true;
  if (g.NavActivateId == r.id) {
    want_close = menu_is_open;
    want_open = !menu_is_open;
  }
  // The keyboard opens a submenu towards the side it lies on.
  if (g.NavId == r.id && g.NavMoveDir == (rtl ? ImGuiDir_Left : ImGuiDir_Right)) {
    want_open = true;
    ImGui::NavMoveRequestCancel();
  }
  if (!enabled) want_close = true;
  if (open_now && enabled) want_close = false;
  if (want_close && ImGui::IsPopupOpen(id, ImGuiPopupFlags_None)) ImGui::ClosePopupToLevel(g.BeginPopupStack.Size, true);
  if (!menu_is_open && want_open && g.OpenPopupStack.Size > g.BeginPopupStack.Size) {
    // Another submenu of this menu is open: it closes now, this one opens in
    // the next frame (submenu windows are reused by depth).
    ImGui::OpenPopupEx(id, ImGuiPopupFlags_None);
    return false;
  }
  menu_is_open = (menu_is_open && !want_close) || want_open;
  if (want_open) ImGui::OpenPopupEx(id, ImGuiPopupFlags_None);
  if (!menu_is_open) return false;

  ImVec2 screen_min, screen_max;
  screen_rect(screen_min, screen_max);
  const float top = r.min.y - g.Style.WindowPadding.y;
  const SubmenuPlacement place =
      submenu_placement(window->Pos.x, window->Pos.x + window->Size.x, g.Style.ItemInnerSpacing.x, top,
                        remembered_size(window, id), screen_min, screen_max, rtl);
  ImGui::SetNextWindowPos(place.pos, ImGuiCond_Always, ImVec2(place.from_right ? 1.0f : 0.0f, 0.0f));
  ImGuiWindowFlags flags = kMenuFlags | ImGuiWindowFlags_ChildMenu | ImGuiWindowFlags_NoNavFocus;
  if (window->Flags & (ImGuiWindowFlags_Popup | ImGuiWindowFlags_ChildMenu)) flags |= ImGuiWindowFlags_ChildWindow;
  if (!begin_menu_popup(id, flags)) return false;
  remember_size(window, id, ImGui::GetWindowSize());
  return true;
}

void end_submenu() { end_menu_popup(); }

}  // namespace nv
