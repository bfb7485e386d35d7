#pragma once
// Laid-out texts of the results table's cells, kept from frame to frame.
//
// Laying out a text (bidirectional order, shaping, fitting to the cell with
// "…") is the expensive part of drawing a row: a page of names and paths
// costs milliseconds. So every row's fitted texts are kept by entry, with the
// width each was fitted to and the style they were laid out in; an unchanged
// page, a scroll by one row or a hover lays out only the texts that are new.
// A change of language, theme or font drops them all.
//
// Thread safety: GUI thread, inside a frame (texts are measured with the
// current context's fonts).

#include <imgui.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/index/entry_record.h"
#include "ui/text/bidi_widget_text.h"

namespace nv {

// One fitted text and what it was made from.
struct CellText {
  WidgetText text;
  std::string source;        // the record's text it shows (a changed size or date makes a new one)
  float width = -1;          // the width it was fitted to
  std::uint64_t detail = 0;  // what else it depends on (a member count)
  bool made = false;

  // Whether it was made from `src` for `w` and `d`.
  bool fits(std::string_view src, float w, std::uint64_t d) const {
    return made && width == w && detail == d && source == src;
  }
};

// The kept texts of one row.
struct RowTexts {
  EntryId entry = kNoEntry;
  CellText name, path, size, date, badge;
};

// What every kept text depends on besides its own inputs.
struct TextStyleKey {
  const ImFont* font = nullptr;
  float font_size = 0;
  std::uint8_t language = 0;
  bool right_to_left = false;
  bool dark = false;
  ImU32 text_color = 0;
  bool operator==(const TextStyleKey&) const = default;
};

// The style in force in the current frame.
TextStyleKey current_text_style(bool dark, ImU32 text_color);

class CellLayoutCache {
 public:
  // Starts a frame: the texts kept last frame become the ones to take from,
  // except after a change of style, which drops them. `rows` is about how
  // many rows the frame draws.
  void begin_frame(const TextStyleKey& style, std::size_t rows);

  // The texts kept for `entry`, moved from the last frame, or empty ones.
  // The reference stays valid until the next take or begin_frame.
  RowTexts& take(EntryId entry);

  // Texts laid out since begin_frame (for tests and benchmarks).
  std::size_t made_this_frame() const { return made_; }
  void count_made() { ++made_; }

 private:
  TextStyleKey style_;
  std::vector<RowTexts> previous_, current_;
  std::vector<std::int32_t> slots_;  // open addressing over previous_ by entry; -1 is free
  std::size_t made_ = 0;
};

// A name, size or date cut to `width` with "…" when too long: given to
// ImGui as it is when it fits and needs no bidirectional layout.
WidgetText fit_cell_label(std::string_view text, float width, TextStyle style, FormattingPolicy policy);

}  // namespace nv
