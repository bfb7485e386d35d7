/*
 * Shows a path shortened to the width at hand and, while the pointer is over it, the whole path in
 * a tooltip, both by replacing the galley of a WidgetText with one laid out for paths.
 */
#include "ui/widgets/path_label.h"

#include <algorithm>

#include "ui/widgets/fit_text.h"
#include "kit/text/glyph_font_metrics.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/path_label_layout.h"

namespace nv {

WidgetText fitted_path_text(std::string_view path, ImU32 color, float width) {
  WidgetText w = make_widget_text(std::string(path), TextStyle::kBody, color);
  w.policy = FormattingPolicy::kNameOrPath;
  // Without a font there is nothing to measure with, so the text is returned unfitted.
  if (w.format.font == nullptr) return w;
  FontMetrics metrics(w.format.font, w.format.size);
  w.galley = std::make_shared<const TextGalley>(
      fit_text_to_width(metrics, path, /*path=*/true, width, w.policy));
  return w;
}

ItemResponse path_label(std::string_view path, ImU32 color) {
  DirectionalArea* area = current_directional_area();
  // Inside a directional area that area knows the free width; ImGui's content region is used only
  // outside one.
  float width = area != nullptr ? area->remaining_width() : ImGui::GetContentRegionAvail().x;
  ItemResponse response = show_text(fitted_path_text(path, color, std::max(0.0f, width)));
  if (response.hovered) path_tooltip(path, color);
  return response;
}

void path_tooltip(std::string_view path, ImU32 color) {
  ImGui::BeginTooltip();
  WidgetText whole = make_widget_text(std::string(path), TextStyle::kBody, color);
  whole.policy = FormattingPolicy::kNameOrPath;
  FontMetrics metrics(whole.format.font, whole.format.size);
  whole.galley = std::make_shared<const TextGalley>(
      ui_text_galley(layout_path_rows(metrics, path, tooltip_wrap_width())));
  show_text(whole);
  ImGui::EndTooltip();
}

}  // namespace nv
