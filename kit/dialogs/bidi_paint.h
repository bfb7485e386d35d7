#pragma once
// The kit's mixed-direction text on screen: pieces measured with the
// toolkit's fonts, and laid-out rows painted into a draw list.
//
// Thread safety: GUI thread only, while a frame is drawn (the toolkit's fonts
// exist from the first frame on).

#include <string_view>

#include <imgui.h>

#include "kit/dialogs/bidi_text.h"

namespace nv::kit {

// Measures pieces with one toolkit font at one size. Arabic pieces are shaped
// into presentation forms and placed right to left.
class FontPieceMaker : public PieceMaker {
 public:
  FontPieceMaker(ImFont* font, float size) : font_(font), size_(size) {}
  TextPiece lay_out(std::string_view text) const override;
  TextPiece lay_out_arabic(std::string_view logical) const override;
  ImFont* font() const override { return font_; }
  float font_size() const override { return size_; }

 private:
  ImFont* font_;
  float size_;
};

// Lays `text` out in `font` at `size` points (see layout_bidi_text in
// bidi_text.h); `max_width` positive infinity means rows end only at line feeds.
BidiTextLayout layout_bidi_text(std::string_view text, bool right_to_left, ImFont* font, float size,
                                float max_width);

// Paints the rows of `layout` aligned between `left` and `right`, the first row
// at `top`, all in `colour`.
void paint_bidi_text(const BidiTextLayout& layout, ImDrawList* painter, float left, float top, float right,
                     TextAlign align, ImU32 colour);

// The font of the current atlas best suited to draw `text` at `size` points:
// among the fonts that have a glyph for every character of it, the one whose
// own size is nearest by ratio (a large title from a large font, body text from
// the body font); the current default font when none covers the text.
ImFont* font_for_size(float size, std::string_view text);

// Whether a text holds a right-to-left character of the kit's rules: the
// direction to lay out a single line in when the caller has no other.
bool holds_right_to_left(std::string_view text);

}  // namespace nv::kit
