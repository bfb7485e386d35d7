#include "ui/dialogs/preview/preview_text_view.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "core/base/translate.h"
#include "ui/dialogs/preview/galley_selection.h"
#include "ui/text/bidi_widget_text.h"
#include "ui/text/bidi_paragraph.h"
#include "ui/text/galley_draw.h"
#include "ui/widgets/menu_entries.h"

namespace nv {
namespace {

// Whether the line of `text` that holds byte `at` reads right to left: each
// line takes its direction from its own first strong character, as the
// layout did.
bool line_reads_rtl(std::string_view text, std::size_t at) {
  const std::size_t nl = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
  const std::size_t start = nl == std::string_view::npos ? 0 : nl + 1;
  const std::size_t end = std::min(text.find('\n', start), text.size());
  return line_is_rtl(decode_line(text.substr(start, end - start), start), /*prefer_rtl=*/false);
}

// Right-to-left rows end at the galley's right edge, which is its widest
// row; in a window wider than that they are moved to the window's edge, as
// an Arabic text reads. Every row is aligned to its own line's start: the
// widest right-to-left row starts at x 0 too, so the row's place cannot
// tell.
void stretch_to_width(TextGalley& galley, std::string_view text, float width) {
  if (galley.width >= width) return;
  const float shift = width - galley.width;
  for (GalleyRow& row : galley.rows) {
    if (!line_reads_rtl(text, row.start)) continue;
    row.x += shift;
    for (PlacedGlyph& g : row.glyphs) g.x += shift;
  }
  galley.width = width;
}

// The right edge of the widest row's ink: a wrapped row keeps the blank that
// closes it, which may reach past the wrap width and must not make the view
// scroll sideways; only a word longer than the width does.
float ink_width(const TextGalley& galley, std::string_view text) {
  float right = 0;
  for (const GalleyRow& row : galley.rows) {
    for (const PlacedGlyph& g : row.glyphs) {
      if (g.advance <= 0 || g.byte >= text.size() || text[g.byte] == ' ' || text[g.byte] == '\t') continue;
      right = std::max(right, g.x + g.advance);
    }
  }
  return right;
}

}  // namespace

void PreviewTextView::set_text(std::string text) {
  text_ = std::move(text);
  galley_.reset();
  laid_width_ = -1;
  anchor_ = cursor_ = 0;
  dragging_ = false;
}

std::string PreviewTextView::selected_text() const {
  return text_.substr(selection_start(), selection_end() - selection_start());
}

void PreviewTextView::select(std::size_t anchor, std::size_t cursor) {
  anchor_ = std::min(anchor, text_.size());
  cursor_ = std::min(cursor, text_.size());
}

void PreviewTextView::lay_out(float width) {
  const TextFormat format = style_format(TextStyle::kBody);
  // The file's own formatting characters are outside input: neutral, never
  // acting, so a line shows in its true order.
  TextGalley galley = lay_out_with_format(format, text_, /*prefer_rtl=*/false, width, FormattingPolicy::kNameOrPath);
  stretch_to_width(galley, text_, width);
  ink_width_ = ink_width(galley, text_);
  galley_ = std::make_shared<const TextGalley>(std::move(galley));
  laid_width_ = width;
  ++layout_count_;
}

bool PreviewTextView::draw(float width) {
  width = std::max(10.0f, std::floor(width));
  const bool laid_out = galley_ == nullptr || width != laid_width_;
  if (laid_out) lay_out(width);
  const TextGalley& g = *galley_;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetCursorScreenPos();

  const float top = dl->GetClipRectMin().y - origin.y;
  const float bottom = dl->GetClipRectMax().y - origin.y;
  const ImU32 selection_color = ImGui::GetColorU32(ImGuiCol_TextSelectedBg);
  for (const SelectionBox& b : galley_selection_boxes(g, selection_start(), selection_end(), top, bottom)) {
    dl->AddRectFilled(ImVec2(origin.x + b.left, origin.y + b.top), ImVec2(origin.x + b.right, origin.y + b.bottom),
                      selection_color);
  }
  const TextFormat format = style_format(TextStyle::kBody);
  draw_galley(dl, format.font, format.size, origin, format.color, g);

  // One item over the whole text takes the pointer, so a drag selects rather
  // than moves anything, and sizes the scrolling area.
  const ImVec2 size(std::max({ink_width_, std::min(g.width, width), 1.0f}),
                    std::max(g.height, ImGui::GetTextLineHeight()));
  ImGui::InvisibleButton("##preview-text", size);
  handle_pointer(origin.x, origin.y);
  handle_keys();
  context_menu();
  return laid_out;
}

void PreviewTextView::handle_pointer(float origin_x, float origin_y) {
  const ImGuiIO& io = ImGui::GetIO();
  const auto offset_under_pointer = [&] {
    return galley_offset_at(*galley_, io.MousePos.x - origin_x, io.MousePos.y - origin_y);
  };
  if (ImGui::IsItemActivated() && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    const std::size_t at = offset_under_pointer();
    if (!io.KeyShift) anchor_ = at;
    cursor_ = at;
    dragging_ = true;
  }
  if (!dragging_) return;
  if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
    dragging_ = false;
    return;
  }
  cursor_ = offset_under_pointer();
  // Past the view's edges the view follows the pointer.
  const ImVec2 win_min = ImGui::GetWindowPos();
  const ImVec2 win_max(win_min.x + ImGui::GetWindowWidth(), win_min.y + ImGui::GetWindowHeight());
  if (io.MousePos.y < win_min.y) ImGui::SetScrollY(ImGui::GetScrollY() - (win_min.y - io.MousePos.y));
  if (io.MousePos.y > win_max.y) ImGui::SetScrollY(ImGui::GetScrollY() + (io.MousePos.y - win_max.y));
  if (io.MousePos.x < win_min.x) ImGui::SetScrollX(ImGui::GetScrollX() - (win_min.x - io.MousePos.x));
  if (io.MousePos.x > win_max.x) ImGui::SetScrollX(ImGui::GetScrollX() + (io.MousePos.x - win_max.x));
}

void PreviewTextView::handle_keys() {
  if (!ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows)) return;
  const ImGuiIO& io = ImGui::GetIO();
  if (!io.KeyCtrl) return;
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_A), false)) select_all();
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_C), false) && selection_start() < selection_end())
    ImGui::SetClipboardText(selected_text().c_str());
}

void PreviewTextView::context_menu() {
  if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) ImGui::OpenPopup("##preview-text-menu");
  if (!ImGui::BeginPopup("##preview-text-menu")) return;
  if (menu_entry(tr_key("Copy"), tr_key("Ctrl+C")).add(selection_start() < selection_end()).clicked) {
    ImGui::SetClipboardText(selected_text().c_str());
    ImGui::CloseCurrentPopup();
  }
  if (menu_entry(tr_key("Select All"), tr_key("Ctrl+A")).add().clicked) {
    select_all();
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

}  // namespace nv
