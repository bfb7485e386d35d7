/*
 * Builds menu rows and combo boxes as ordinary ImGui items, then paints their contents by hand
 * over the item's place. A MenuButton collects a laid-out label and flags; add() submits one
 * Selectable and walks the list from menu_entry_part_order with a running x. natural_width has to
 * count the same parts and spacings as that walk, so a change to one needs the same change in the
 * other. Item ids and glyphs both come from the untranslated label. The combo functions consult
 * one process-wide id, written by set_screenshot_menu and compared by is_screenshot_menu.
 */
#include "ui/widgets/menu_entries.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <vector>

#include "ui/i18n/language.h"
#include "ui/i18n/tr.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/menu_glyphs.h"

namespace nv {
namespace {

constexpr std::string_view kClockGlyph = "\xE2\x97\xB7";  // U+25F7

// Being a function-local static, the string is built on first use, so the setter does not depend
// on the order in which globals are initialised.
std::string& screenshot_menu() {
  static std::string id;
  return id;
}

ImFont* button_font() { return ImGui::GetFont(); }
float button_font_size() { return ImGui::GetFontSize(); }
float part_spacing() { return ImGui::GetStyle().ItemInnerSpacing.x; }

WidgetText prepared_label(std::string_view translated) {
  return bidi_widget_text(make_widget_text(std::string(translated), TextStyle::kButton), kNoWrap);
}

ImVec2 centre(ImVec2 a, ImVec2 b) { return ImVec2((a.x + b.x) / 2, (a.y + b.y) / 2); }

}  // namespace

MenuButton::MenuButton(std::string untranslated, WidgetText label, MenuMark mark, bool on)
    : untranslated_(std::move(untranslated)), label_(std::move(label)), mark_(mark), on_(on) {}

MenuButton& MenuButton::shortcut(WidgetText text) {
  shortcut_ = std::move(text);
  return *this;
}

MenuButton& MenuButton::keep_menu_open(bool keep) {
  keep_open_ = keep;
  return *this;
}

MenuButton& MenuButton::selected(bool selected) {
  selected_ = selected;
  return *this;
}

MenuButton& MenuButton::fit_to_content() {
  fit_ = true;
  return *this;
}

MenuButton& MenuButton::opens_menu() {
  opens_menu_ = true;
  return *this;
}

MenuButton& MenuButton::submenu_arrow() {
  arrow_ = true;
  return *this;
}

// Starts with the glyph (one font size wide) and the label, then puts one spacing between
// neighbouring parts. A shortcut or an arrow also reserves a least gap of two font sizes. With
// font size 16, spacing 4, a label of 50, a mark slot of 14 and a shortcut of 30, the result is 16
// + 50 + 14 + 30 + 32 + 3 × 4 = 154.
float MenuButton::natural_width() const {
  float s = button_font_size();
  float w = s + label_.size().x;
  int parts = 2;
  if (mark_ != MenuMark::kNone) w += kMenuIconWidth, ++parts;
  if (shortcut_) w += shortcut_->size().x + 2 * ImGui::GetFontSize(), ++parts;
  if (arrow_) w += kMenuIconWidth + 2 * ImGui::GetFontSize(), ++parts;
  return w + part_spacing() * static_cast<float>(parts - 1);
}

MenuResponse MenuButton::add(bool enabled) const {
  const float s = button_font_size();
  const float height = std::max(ImGui::GetFrameHeight() - 2.0f, s + 4.0f);
  const float width = fit_ ? natural_width() : std::max(natural_width(), ImGui::GetContentRegionAvail().x);

  // Every Selectable here is named "##entry", so the pushed label is what tells entries apart; two
  // entries with the same untranslated label at the same place in the ID stack would share an id.
  // The untranslated text also keeps the id stable when the language changes.
  ImGui::PushID(untranslated_.c_str());
  ImGuiSelectableFlags flags = keep_open_ ? ImGuiSelectableFlags_DontClosePopups : 0;
  // These flags are added whatever keep_open_ says, because a submenu's button lies in a popup
  // that a plain Selectable would close.
  if (opens_menu_)
    flags |= ImGuiSelectableFlags_NoHoldingActiveID | ImGuiSelectableFlags_SelectOnClick |
             ImGuiSelectableFlags_DontClosePopups;
  if (!enabled) flags |= ImGuiSelectableFlags_Disabled;
  MenuResponse r;
  // The parts go in the entry's own box; the highlight reaches half the item
  // spacing further on both sides.
  const float left = ImGui::GetCursorScreenPos().x;
  r.clicked = ImGui::Selectable("##entry", selected_, flags, ImVec2(width, height)) && enabled;
  // The queries below refer to the last submitted item, so they have to stay right behind the
  // Selectable.
  r.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
  r.min = ImGui::GetItemRectMin();
  r.max = ImGui::GetItemRectMax();
  r.id = ImGui::GetItemID();
  ImGui::PopID();

  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImU32 text_color = ImGui::GetColorU32(enabled ? ImGuiCol_Text : ImGuiCol_TextDisabled);
  const std::string_view glyph = menu_glyph_in_font(button_font(), untranslated_);
  const bool far_part = shortcut_.has_value() || arrow_;
  // natural_width already contains the least gap, so it is added back here. With font size 16, a
  // width of 200 and a natural width of 154, the gap is 200 − 154 + 32 = 78, which puts the end of
  // the last part exactly at the entry's far edge.
  const float gap = width - natural_width() + (far_part ? 2 * ImGui::GetFontSize() : 0.0f);
  const bool rtl = ui_is_right_to_left();
  // Without a gap the parts hug the starting edge: the right one in a
  // right-to-left interface, so the entry is the mirror image of its English form.
  float x = (rtl && !far_part) ? left + width - natural_width() : left;
  // Hands out the next slot at the item's full height and moves x past it and one spacing, so each
  // painted part has to call it exactly once, in list order.
  auto slot = [&](float w) {
    ImVec2 a(x, r.min.y), b(x + w, r.max.y);
    x += w + part_spacing();
    return std::pair{a, b};
  };
  for (EntryPart part : menu_entry_part_order(mark_, shortcut_.has_value(), rtl, arrow_)) {
    switch (part) {
      case EntryPart::kMark: {
        auto [a, b] = slot(kMenuIconWidth);
        paint_menu_mark(dl, a, b, text_color, mark_, on_);
        break;
      }
      case EntryPart::kGlyph: {
        auto [a, b] = slot(s);
        paint_menu_glyph(dl, a, b, button_font(), s, glyph);
        break;
      }
      case EntryPart::kLabel: {
        ImVec2 size = label_.size();
        auto [a, b] = slot(size.x);
        label_.draw(dl, ImVec2(a.x, centre(a, b).y - size.y / 2), text_color);
        break;
      }
      case EntryPart::kGap:
        // Moves x without a spacing of its own, which is why natural_width does not count the gap
        // as a part.
        x += std::max(0.0f, gap);
        break;
      case EntryPart::kShortcut: {
        ImVec2 size = shortcut_->size();
        auto [a, b] = slot(size.x);
        shortcut_->draw(dl, ImVec2(a.x, centre(a, b).y - size.y / 2));
        break;
      }
      case EntryPart::kArrow: {
        auto [a, b] = slot(kMenuIconWidth);
        if (rtl) {
          paint_rtl_menu_arrow(dl, a, b, text_color);
        } else {
          // The toolkit's own arrow, centred in the slot.
          const ImVec2 c = centre(a, b);
          // RenderArrow takes the top left corner of a box one font size square, hence the half
          // size taken off the centre.
          ImGui::RenderArrow(dl, ImVec2(c.x - s / 2, c.y - s / 2), text_color, ImGuiDir_Right);
        }
        break;
      }
    }
  }
  return r;
}

MenuButton icon_menu_item(std::string_view untranslated, std::string_view translated, MenuMark mark, bool on) {
  return MenuButton(std::string(untranslated), prepared_label(translated), mark, on);
}

// The label goes in twice: untranslated for the id and the glyph, translated for display. With an
// empty shortcut the optional stays unset, so neither a gap nor a far part is laid out.
MenuButton menu_entry(std::string_view label, std::string_view shortcut) {
  MenuButton b = icon_menu_item(label, tr(label), MenuMark::kEmpty, false);
  if (!shortcut.empty())
    b.shortcut(bidi_widget_text(make_widget_text(std::string(tr(shortcut)), TextStyle::kWeak), kNoWrap));
  return b;
}

// The box is drawn from the old value, because add() runs before the inversion; the new state
// shows the next time the entry is drawn.
MenuResponse menu_toggle_entry(bool& flag, std::string_view label, bool enabled) {
  MenuResponse r = icon_menu_item(label, tr(label), MenuMark::kCheck, flag).keep_menu_open().add(enabled);
  if (r.clicked) {
    flag = !flag;
    r.changed = true;
  }
  return r;
}

MenuResponse menu_choice_entry(bool selected, std::string_view label, bool keep_open) {
  return icon_menu_item(label, tr(label), MenuMark::kRadio, selected).keep_menu_open(keep_open).add();
}

MenuButton menu_title(std::string_view label) {
  return icon_menu_item(label, tr(label), MenuMark::kNone, false);
}

MenuResponse recent_search_row(std::string_view query, bool selected) {
  const float s = button_font_size();
  const float available = ImGui::GetContentRegionAvail().x;
  WidgetText text = elided_text(make_widget_text(std::string(query), TextStyle::kButton),
                                recent_search_text_width(available, s));
  // The two-pointer form hashes exactly the query's bytes, since a string_view need not end in a
  // null byte.
  ImGui::PushID(query.data(), query.data() + query.size());
  MenuResponse r;
  // ImGui takes a width of 0 as a request for automatic size, so the row is kept at least 1 wide.
  r.clicked = ImGui::Selectable("##recent", selected, ImGuiSelectableFlags_DontClosePopups,
                                ImVec2(std::max(available, 1.0f), 22.0f));
  r.hovered = ImGui::IsItemHovered();
  r.min = ImGui::GetItemRectMin();
  r.max = ImGui::GetItemRectMax();
  ImGui::PopID();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const bool rtl = ui_is_right_to_left();
  const float spacing = part_spacing();
  ImVec2 clock_min(rtl ? r.max.x - s : r.min.x, r.min.y), clock_max(clock_min.x + s, r.max.y);
  paint_clock_glyph(dl, clock_min, clock_max);
  ImVec2 size = text.size();
  // For a row from 0 to 200 with a clock 16 wide, spacing 4 and text 60 wide, x is 20 left to
  // right and 184 − 4 − 60 = 120 right to left.
  float x = rtl ? clock_min.x - spacing - size.x : clock_max.x + spacing;
  text.draw(dl, ImVec2(x, (r.min.y + r.max.y - size.y) / 2));
  return r;
}

bool drop_down_for_id(const char* id, std::string_view preview) {
  // The id names the combo; it is never shown beside it.
  const std::string label = std::string("##") + id;
  // BeginCombo only looks whether its popup is open, so the popup has to be opened before that
  // call. The test runs on each call, so a list that was closed is opened again the next time.
  if (is_screenshot_menu(id)) {
    // ImGui names a combo's list after the combo's own identity.
    ImGuiID popup = ImHashStr("##ComboPopup", 0, ImGui::GetID(label.c_str()));
    if (!ImGui::IsPopupOpen(popup, ImGuiPopupFlags_None)) ImGui::OpenPopupEx(popup, ImGuiPopupFlags_None);
  }
  std::string shown(preview);
  return ImGui::BeginCombo(label.c_str(), shown.c_str());
}

bool labelled_drop_down(const char* id, float width, std::string_view shown) {
  // Taken before the combo is submitted, because submitting it moves the cursor.
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const float height = ImGui::GetFrameHeight();
  ImDrawList* draw_list = ImGui::GetWindowDrawList();  // once open, the list's window is current
  ImGui::SetNextItemWidth(width);
  ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(FLT_MAX, FLT_MAX));
  const bool open = drop_down_for_id(id, "");
  const WidgetText text = bidi_widget_text(make_widget_text(std::string(shown)), kNoWrap);
  const float pad = ImGui::GetStyle().FramePadding.x;
  // ImGui keeps the combo's arrow button, a square of the frame height, at the right end in both
  // directions, so right-to-left text has to stop short of it. With min.x 100, width 200, height
  // 24, padding 4 and text 60 wide, x is 212 and the text ends at 272, 4 before the button.
  const float x = ui_is_right_to_left() ? min.x + width - height - pad - text.size().x : min.x + pad;
  text.draw(draw_list, ImVec2(x, min.y + (height - text.size().y) / 2));
  return open;
}

void set_screenshot_menu(std::string id) { screenshot_menu() = std::move(id); }

// The empty test comes first, so that an empty id does not match while no list is set.
bool is_screenshot_menu(std::string_view id) { return !screenshot_menu().empty() && screenshot_menu() == id; }

void paint_menu_mark(ImDrawList* dl, ImVec2 min, ImVec2 max, ImU32 color, MenuMark mark, bool on) {
  MarkShape shape = menu_mark_shape(mark, on, centre(min, max));
  switch (shape.kind) {
    case MarkShape::Kind::kNothing:
      break;
    case MarkShape::Kind::kCheckBox:
      // The 1-wide outline lies inside the square.
      dl->AddRect(ImVec2(shape.box_min.x + 0.5f, shape.box_min.y + 0.5f),
                  ImVec2(shape.box_max.x - 0.5f, shape.box_max.y - 0.5f), color, 2.0f, 0, 1.0f);
      if (on) dl->AddPolyline(shape.tick.data(), 3, color, ImDrawFlags_None, 1.0f);
      break;
    case MarkShape::Kind::kRadio:
      dl->AddCircle(shape.centre, 5.0f, color, 0, 1.0f);
      if (on) dl->AddCircleFilled(shape.centre, 2.5f, color);
      break;
  }
}

void paint_menu_glyph(ImDrawList* dl, ImVec2 min, ImVec2 max, const ImFont* font, float size,
                      std::string_view glyph) {
  // Drawing nothing leaves the layout intact, because add() has already advanced past the slot.
  if (font == nullptr || glyph.empty()) return;
  ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, glyph.data(), glyph.data() + glyph.size());
  ImVec2 c = centre(min, max);
  dl->AddText(font, size, ImVec2(c.x - extent.x / 2, c.y - extent.y / 2), ImGui::GetColorU32(ImGuiCol_TextDisabled),
              glyph.data(), glyph.data() + glyph.size());
}

void paint_clock_glyph(ImDrawList* dl, ImVec2 min, ImVec2 max) {
  paint_menu_glyph(dl, min, max, button_font(), button_font_size(), kClockGlyph);
}

void paint_rtl_menu_arrow(ImDrawList* dl, ImVec2 min, ImVec2 max, ImU32 color) {
  std::array<ImVec2, 3> p = rtl_menu_arrow(min, max);
  dl->AddTriangleFilled(p[0], p[1], p[2], color);
}

}  // namespace nv
