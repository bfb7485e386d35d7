/*
 * Draws the bar and the open menu, and turns a click into a Command for the caller. The titles are
 * laid out first, then the open menu's table is walked entry by entry, and submenus are drawn by
 * recursion with the same chosen slot. Marks and availability are only read here, so nothing
 * changes until the caller acts on the result.
 */
#include "ui/window/menu_bar.h"

#include <imgui.h>

#include "ui/i18n/tr.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/menu_button.h"
#include "ui/widgets/menu_entries.h"
#include "ui/widgets/rows.h"

namespace nv {

namespace {

// Must keep the order of kMenuTitles, because the index of the open title picks the menu here: 3
// is Search in both.
constexpr MenuId kBarMenus[] = {MenuId::file,      MenuId::edit,  MenuId::view, MenuId::search,
                                MenuId::bookmarks, MenuId::tools, MenuId::help};

void show_reason(const MenuResponse& r, const Availability& a) {
  if (!a.enabled && r.hovered && !a.reason.empty()) show_hover_text(tr(a.reason));
}

}  // namespace

void draw_menu_items(std::span<const MenuItem> items, const MenuBarInput& in, std::optional<Command>& chosen) {
  for (const MenuItem& item : items) {
    switch (item.kind) {
      case MenuItem::Kind::separator:
        ImGui::Separator();
        break;
      case MenuItem::Kind::entry: {
        const Availability a = in.availability(item.command);
        MenuResponse r = menu_entry(item.label, item.shortcut).add(a.enabled);
        show_reason(r, a);
        if (r.clicked) chosen = item.command;
        break;
      }
      case MenuItem::Kind::toggle: {
        const Availability a = in.availability(item.command);
        // A local copy for the entry to flip; the real flag changes only once the caller carries
        // out the command.
        bool flag = command_marked(item.command, in.marks);
        MenuResponse r = menu_toggle_entry(flag, item.label, a.enabled);
        show_reason(r, a);
        if (a.enabled && r.hovered && !item.hover.empty()) show_hover_text(tr(item.hover));
        if (r.changed) chosen = item.command;
        break;
      }
      case MenuItem::Kind::choice: {
        MenuResponse r = menu_choice_entry(command_marked(item.command, in.marks), item.label, item.keep_open);
        if (r.clicked) chosen = item.command;
        break;
      }
      case MenuItem::Kind::submenu:
        if (begin_submenu(item.label, forced_submenu(item.submenu, in.show_target))) {
          if (item.submenu == MenuId::recent_searches) {
            // Tested first because calling an empty std::function throws.
            if (in.recent_searches) in.recent_searches();
          } else {
            draw_menu_items(menu_items(item.submenu), in, chosen);
          }
          end_submenu();
        }
        break;
    }
  }
}

std::optional<Command> draw_menu_bar(const MenuBarInput& in) {
  std::optional<Command> chosen;
  MenuBar bar(kMenuTitles, forced_menu(in.show_target));
  directional_row("menu_bar", [&](DirectionalArea& row) {
    for (std::size_t i = 0; i < kMenuTitles.size(); ++i) row.item([&] { bar.title(i); });
  });
  if (std::optional<std::size_t> open = bar.begin_open_menu()) {
    draw_menu_items(menu_items(kBarMenus[*open]), in, chosen);
    bar.end_menu();
  }
  return chosen;
}

}  // namespace nv
