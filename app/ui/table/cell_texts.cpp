/*
 * Keeps the fitted texts of the rows drawn in one frame so the next can reuse them. begin_frame()
 * swaps the two row lists and builds a hash table over the older one; take() then moves a row out
 * of it, or adds an empty one, for the caller to fill. A row not taken during a frame is dropped
 * at the next begin_frame(), so only rows that stay in view are kept.
 */
#include "ui/table/cell_texts.h"

#include <algorithm>
#include <bit>

#include "kit/text/glyph_font_metrics.h"
#include "ui/i18n/language.h"
#include "ui/widgets/fit_text.h"

namespace nv {
namespace {

std::size_t slot_of(EntryId entry, std::size_t mask) {
  // Fibonacci hashing spreads neighbouring ids.
  return static_cast<std::size_t>((entry * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

}  // namespace

TextStyleKey current_text_style(bool dark, ImU32 text_color) {
  TextStyleKey k;
  k.font = ImGui::GetFont();
  k.font_size = ImGui::GetFontSize();
  k.language = ui_language_byte();
  k.right_to_left = ui_is_right_to_left();
  k.dark = dark;
  k.text_color = text_color;
  return k;
}

void CellLayoutCache::begin_frame(const TextStyleKey& style, std::size_t rows) {
  made_ = 0;
  std::swap(previous_, current_);
  current_.clear();
  if (!(style == style_)) {
    previous_.clear();
    style_ = style;
  }
  // Room for every row of the frame, so references from take() stay valid.
  current_.reserve(std::max(rows, previous_.size()) + 8);
  // A power of two lets a mask wrap the probe, and at least twice the rows leaves free slots to
  // end it: 40 rows give 128 slots.
  std::size_t size = std::bit_ceil(std::max<std::size_t>(64, previous_.size() * 2));
  slots_.assign(size, -1);
  for (std::size_t i = 0; i < previous_.size(); ++i) {
    if (previous_[i].entry == kNoEntry) continue;
    std::size_t s = slot_of(previous_[i].entry, size - 1);
    while (slots_[s] >= 0) s = (s + 1) & (size - 1);
    slots_[s] = static_cast<std::int32_t>(i);
  }
}

RowTexts& CellLayoutCache::take(EntryId entry) {
  const std::size_t mask = slots_.size() - 1;
  if (!slots_.empty()) {
    for (std::size_t s = slot_of(entry, mask); slots_[s] >= 0; s = (s + 1) & mask) {
      RowTexts& kept = previous_[static_cast<std::size_t>(slots_[s])];
      if (kept.entry != entry) continue;
      current_.push_back(std::move(kept));
      // The slot stays in use, so probes for other entries still pass through it.
      kept.entry = kNoEntry;  // taken: a second row of the same entry lays out afresh
      return current_.back();
    }
  }
  current_.emplace_back();
  current_.back().entry = entry;
  return current_.back();
}

WidgetText fit_cell_label(std::string_view text, float width, TextStyle style, FormattingPolicy policy) {
  WidgetText w = make_widget_text(std::string(text), style);
  w.policy = policy;
  if (w.format.font == nullptr) return w;
  width = std::max(0.0f, width);
  // Bidirectional text is laid out below even when it fits.
  if (!text_needs_bidi(w.text) && w.size().x <= width) return w;
  if (w.format.strong) width = std::max(0.0f, width - 1.0f);
  FontMetrics metrics(w.format.font, w.format.size);
  w.galley = std::make_shared<const TextGalley>(fit_text_to_width(metrics, w.text, /*path=*/false, width, policy));
  w.wrap_width = 0;
  return w;
}

}  // namespace nv
