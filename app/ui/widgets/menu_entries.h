#pragma once
// Menu entries that all look alike: a mark slot (check box, radio or an empty
// slot so labels line up), a small glyph chosen by the untranslated label
// (menu_glyphs.h), the translated label laid out for the interface's
// direction, and a shortcut pushed to the far edge. In a right-to-left
// interface an entry is the mirror image of its left-to-right form
// (menu_entry_part_order). Used by the menu bar, the context menu, the
// recent-searches list and the small choice lists.
//
// Dear ImGui's own MenuItem draws left to right only, so entries are drawn
// here over a Selectable that spans the menu's width; whether a click closes
// the menu is the caller's choice (keep_menu_open).
//
// Thread safety: GUI thread, inside a frame.

#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>

#include "ui/text/bidi_widget_text.h"
#include "ui/widgets/menu_entry_parts.h"

namespace nv {

struct MenuResponse {
  bool clicked = false;   // a click of the primary button or an activation by keyboard
  bool hovered = false;   // also when disabled, for the hover reason
  bool changed = false;   // menu_toggle_entry: the flag was inverted
  ImVec2 min{}, max{};
  ImGuiID id = 0;         // the entry's item id
};

// An entry built but not added yet: the caller adds it enabled or disabled
// and reads the response.
class MenuButton {
 public:
  MenuButton(std::string untranslated, WidgetText label, MenuMark mark, bool on);

  MenuButton& shortcut(WidgetText text);
  // A click leaves the menu open (check entries, Ascending and Descending).
  MenuButton& keep_menu_open(bool keep = true);
  // Drawn highlighted, as the chosen row of a list.
  MenuButton& selected(bool selected = true);
  // As wide as its parts (a menu-bar title), not the menu's whole width.
  MenuButton& fit_to_content();
  // The button of a menu or submenu: acts on the press, never closes the
  // menu it lies in, and does not hold the pointer.
  MenuButton& opens_menu();
  // A submenu's arrow at the far edge, pointing away from the label.
  MenuButton& submenu_arrow();

  MenuResponse add(bool enabled = true) const;

  // Natural width of the parts (without the gap).
  float natural_width() const;

 private:
  std::string untranslated_;
  WidgetText label_;
  std::optional<WidgetText> shortcut_;
  MenuMark mark_;
  bool on_;
  bool keep_open_ = false;
  bool selected_ = false;
  bool fit_ = false;
  bool opens_menu_ = false;
  bool arrow_ = false;
};

// The parts of one entry: `untranslated` picks the glyph, `translated` is shown.
MenuButton icon_menu_item(std::string_view untranslated, std::string_view translated, MenuMark mark, bool on);

// A plain command (empty mark slot), translated here; `shortcut` (untranslated,
// empty for none) is shown in the weak colour at the far edge.
MenuButton menu_entry(std::string_view label, std::string_view shortcut = {});

// An entry with a check box showing `flag`; a click inverts it (changed set).
// Keeps the menu open.
MenuResponse menu_toggle_entry(bool& flag, std::string_view label, bool enabled = true);

// An entry with a radio mark; the caller acts on a click.
MenuResponse menu_choice_entry(bool selected, std::string_view label, bool keep_open = false);

// One row of the recent-searches list: a clock glyph and the query cut to the
// list's width, at least W × 22; shown highlighted when `selected`.
MenuResponse recent_search_row(std::string_view query, bool selected);

// A menu-bar title (no mark slot) for a menu or submenu button.
MenuButton menu_title(std::string_view label);

// ImGui's combo box under the identity `id` ("filter", "language", "adv_unit",
// "adv_filter"); opened before it is drawn when the screenshot mode asked for
// it (is_screenshot_menu). Same contract as ImGui::BeginCombo: EndCombo()
// when it returns true.
bool drop_down_for_id(const char* id, std::string_view preview);

// drop_down_for_id `width` wide showing `shown` (translated) as its closed
// text: ImGui draws a combo's preview left to right and shows Arabic unjoined,
// so the combo gets no preview and the text is drawn over its frame through
// the text layer. The list is at least as wide as the box.
bool labelled_drop_down(const char* id, float width, std::string_view shown);

// The drop-down list the screenshot mode shows open, by its id (empty: none).
// Set once at start from the --show value. Kept for the whole process rather
// than per toolkit context: the lists live in different native windows (the
// language list in Preferences, the unit and filter lists in Advanced Search).
void set_screenshot_menu(std::string id);
// Whether `id` is exactly the id set for the screenshot.
bool is_screenshot_menu(std::string_view id);

// Painters, centred on the slot [min, max].
void paint_menu_mark(ImDrawList* dl, ImVec2 min, ImVec2 max, ImU32 color, MenuMark mark, bool on);
void paint_menu_glyph(ImDrawList* dl, ImVec2 min, ImVec2 max, const ImFont* font, float size,
                      std::string_view glyph);
void paint_clock_glyph(ImDrawList* dl, ImVec2 min, ImVec2 max);
void paint_rtl_menu_arrow(ImDrawList* dl, ImVec2 min, ImVec2 max, ImU32 color);

}  // namespace nv
