/*
 * Draws the Name cell of a row in two passes over one layout function. The badge is laid out
 * first, a trial placement then tells how much room the name has, and the final placement uses the
 * fitted name's real width. Texts come from the row's kept layouts and are made again only when
 * their inputs change. The returned rectangles tell the caller where hover texts belong.
 */
#include "ui/table/name_cell.h"

#include <cmath>
#include <string>

#include "ui/i18n/tr.h"
#include "ui/table/kind_icon.h"
#include "ui/table/name_cell_layout.h"
#include "ui/table/table_scroll.h"
#include "ui/widgets/labels.h"

namespace nv {
namespace {

constexpr float kArrowPadding = 4.0f;

float spacing() { return ImGui::GetStyle().ItemSpacing.x; }

float centred_top(float top, float height) { return top + std::floor((kTableRowHeight - height) * 0.5f); }

}  // namespace

// Measured from one arrow for all three, so the button keeps its width when the group opens or
// closes. A glyph 7.3 wide gives 8 + 2 * 4 = 16.
float group_arrow_width() {
  ImFont* font = ImGui::GetFont();
  float w = font->CalcTextSizeA(ImGui::GetFontSize(), FLT_MAX, 0, kArrowCollapsedLtr).x;
  return std::ceil(w) + 2 * kArrowPadding;
}

void group_arrow_span(float left, float right, bool right_to_left, float* x0, float* x1) {
  NameCellItems items;
  // The arrow is placed before every other item, so its position needs neither the badge nor the
  // name.
  items.arrow_width = group_arrow_width();
  items.spacing = spacing();
  NameCellPlacement p = place_name_cell(items, left, right, right_to_left);
  *x0 = p.arrow_x;
  *x1 = p.arrow_x + items.arrow_width;
}

void show_identical_hover_text() {
  show_hover_text(tr("Same name and size; contents are not compared."));
}

NameCellHover group_name_cell(ImDrawList* dl, float left, float right, float top, bool rtl, const NameCellRow& row,
                              RowTexts& texts, CellLayoutCache& cache) {
  NameCellHover hover;
  if (row.record == nullptr) return hover;
  const RowRecord& rec = *row.record;

  // The badge first: the name gets what the other items leave.
  NameCellItems items;
  items.spacing = spacing();
  items.indent = row.location_row && !row.group_head;
  if (row.group_head) {
    items.arrow_width = group_arrow_width();
    // The badge is keyed by member count alone; the empty source and zero width here must match
    // those stored below, or it would be laid out in every frame.
    if (!texts.badge.fits({}, 0, row.member_count)) {
      // Plain digits: "x 1200", no thousands separator.
      std::string badge = tr_format("x {count}", {{"count", std::to_string(row.member_count)}});
      texts.badge = CellText{fit_cell_label(badge, FLT_MAX, TextStyle::kStrong, FormattingPolicy::kProgramText), {},
                             0, row.member_count, true};
      cache.count_made();
    }
    items.badge_width = texts.badge.text.size().x;
  }
  // The whole name's width is only needed when it may not fit; the fitted
  // text kept for this width answers it otherwise.
  NameCellItems probe = items;
  // A width far beyond any real cell makes the placement return the room left, not the name's own
  // width.
  probe.name_width = 1e9f;
  const float room = place_name_cell(probe, left, right, rtl).name_width;
  if (!texts.name.fits(rec.name, room, 0)) {
    texts.name = CellText{fit_cell_label(rec.name, room, TextStyle::kBody, FormattingPolicy::kNameOrPath), rec.name,
                          room, 0, true};
    cache.count_made();
  }
  // A short name takes only its own width, so the badge follows it directly instead of sitting at
  // the cell's far end.
  items.name_width = std::min(room, texts.name.text.size().x);
  NameCellPlacement p = place_name_cell(items, left, right, rtl);

  if (row.group_head) {
    const char* arrow = row.expanded ? kArrowExpanded : rtl ? kArrowCollapsedRtl : kArrowCollapsedLtr;
    float h = ImGui::GetFontSize() + 2.0f;
    ImVec2 a0(p.arrow_x, centred_top(top, h));
    ImVec2 a1(p.arrow_x + items.arrow_width, a0.y + h);
    ImGuiCol bg = row.arrow_hovered ? ImGuiCol_ButtonHovered : ImGuiCol_Button;
    dl->AddRectFilled(a0, a1, ImGui::GetColorU32(bg), ImGui::GetStyle().FrameRounding);
    ImVec2 ts = ImGui::GetFont()->CalcTextSizeA(ImGui::GetFontSize(), FLT_MAX, 0, arrow);
    dl->AddText(ImGui::GetFont(), ImGui::GetFontSize(),
                ImVec2(std::floor(a0.x + (items.arrow_width - ts.x) * 0.5f), std::floor(a0.y + (h - ts.y) * 0.5f)),
                ImGui::GetColorU32(ImGuiCol_Text), arrow);
  }

  draw_file_kind_icon(dl, ImVec2(p.icon_x, centred_top(top, kKindIconSize)), rec.is_folder != 0, rec.extension,
                      row.dark);

  const WidgetText& name = texts.name.text;
  ImVec2 ns = name.size();
  // Right to left, the text ends at the right edge of its place, where reading starts.
  ImVec2 name_pos(rtl ? p.name_x + p.name_width - ns.x : p.name_x, centred_top(top, ns.y));
  name.draw(dl, name_pos);
  if (name.elided()) {
    hover.name_min = name_pos;
    hover.name_max = ImVec2(name_pos.x + ns.x, name_pos.y + ns.y);
  }

  if (row.group_head) {
    const WidgetText& badge = texts.badge.text;
    ImVec2 bs = badge.size();
    ImVec2 pos(p.badge_x, centred_top(top, bs.y));
    badge.draw(dl, pos);
    hover.badge_min = pos;
    hover.badge_max = ImVec2(pos.x + bs.x, pos.y + bs.y);
  }
  return hover;
}

}  // namespace nv
