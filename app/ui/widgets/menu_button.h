#pragma once
// The buttons that open menus: the titles of a menu bar and the entries that
// open a submenu, drawn with the uniform menu entries (menu_entries.h) and
// mirrored in a right-to-left interface.
//
// Dear ImGui's BeginMenu draws left to right and always opens submenus to
// the right. These keep ImGui's popup stack (so a click outside closes the
// menus, and an entry that acts in a submenu closes its parents too) but
// draw the buttons themselves and place the popups: a bar's menu drops below
// its title, aligned to the title's starting edge; a submenu opens towards
// the reading direction's end (left in Arabic), falling back to the other
// side when there is no room.
//
//   MenuBar bar(titles, forced);
//   directional_row("menu_bar", [&](DirectionalArea& row) {
//     for (std::size_t i = 0; i < titles.size(); ++i) row.item([&] { bar.title(i); });
//   });
//   if (std::optional<std::size_t> open = bar.begin_open_menu()) {
//     ... entries; begin_submenu(...) ...
//     bar.end_menu();
//   }
//
// A menu marked to open by itself (the screenshot mode) is opened again in
// every frame, so it cannot be closed.
//
// Thread safety: GUI thread, inside a frame.

#include <imgui.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ui/widgets/menu_entries.h"

namespace nv {

class MenuBar {
 public:
  // `labels`: the untranslated titles, in reading order; `forced`: the title
  // whose menu opens by itself. REQUIRES: the labels outlive the bar.
  MenuBar(std::span<const std::string_view> labels, std::optional<std::size_t> forced);

  // Draws title `i` at the current place (an item of the bar's row).
  MenuResponse title(std::size_t i);

  // After every title: opens or closes menus as the titles asked, then begins
  // the open menu's popup. Returns its title's index; the caller draws the
  // entries and calls end_menu().
  std::optional<std::size_t> begin_open_menu();
  void end_menu();

 private:
  std::optional<std::size_t> open_index() const;

  std::span<const std::string_view> labels_;
  std::vector<ImGuiID> ids_;
  std::vector<ImVec2> mins_, maxs_;
  std::optional<std::size_t> forced_;
  std::optional<std::size_t> was_open_;
  std::optional<std::size_t> want_open_;
  bool want_close_ = false;
  int level_ = 0;
};

// Begins the popup `id` as a menu: with the style's own window padding and
// item spacing, whatever the panel it opens from narrowed them to. When it
// returns true, end_menu_popup() follows.
bool begin_menu_popup(ImGuiID id, ImGuiWindowFlags flags);
void end_menu_popup();

// An entry that opens the submenu `label` (untranslated) inside an open menu:
// the submenu opens while the entry is hovered or clicked, and closes when
// the pointer rests on another entry of the parent menu (unless it is moving
// towards the submenu). `open_now` opens it by itself. Returns true while the
// submenu is open; the caller then draws its entries and calls end_submenu().
// A disabled entry never opens.
bool begin_submenu(std::string_view label, bool open_now, bool enabled = true);
void end_submenu();

}  // namespace nv
