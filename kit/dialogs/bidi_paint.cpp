/*
 * Binds the font-free layout of bidi_text.h to ImGui fonts. FontPieceMaker measures each run as a
 * piece, layout_bidi_text collects the pieces into rows, and paint_bidi_text draws them at the
 * positions place_bidi_text gives. The layout keeps the bare font pointer it was measured with, so
 * that font must still exist when it is painted.
 */
#include "kit/dialogs/bidi_paint.h"

#include <cfloat>
#include <cmath>

#include "core/base/unicode.h"
#include "kit/text/glyph_draw.h"
#include "kit/text/glyph_font_metrics.h"

namespace nv::kit {

namespace {

// The glyph layer does the shaping and placing; the kit only decides which
// runs go right to left.
TextPiece placed_piece(const ImFont* font, float size, std::string_view text, bool right_to_left) {
  TextPiece piece;
  // Kept beside the placed glyphs because place_bidi_text drops a piece whose `glyphs` is empty.
  piece.glyphs = std::string(text);
  piece.placed = nv::lay_out_run(nv::FontMetrics(font, size), text, right_to_left);
  piece.width = piece.placed.width;
  piece.height = piece.placed.height;
  return piece;
}

}  // namespace

TextPiece FontPieceMaker::lay_out(std::string_view text) const {
  return placed_piece(font_, size_, text, /*right_to_left=*/false);
}

// measure_run has already mirrored the brackets but left the characters in logical order;
// reversing them as well would turn the run round twice.
TextPiece FontPieceMaker::lay_out_arabic(std::string_view logical) const {
  return placed_piece(font_, size_, logical, /*right_to_left=*/true);
}

BidiTextLayout layout_bidi_text(std::string_view text, bool right_to_left, ImFont* font, float size,
                                float max_width) {
  return layout_bidi_text(FontPieceMaker(font, size), text, right_to_left, max_width);
}

void paint_bidi_text(const BidiTextLayout& layout, ImDrawList* painter, float left, float top, float right,
                     TextAlign align, ImU32 colour) {
  if (layout.font == nullptr) return;
  for (const PiecePlacement& p : place_bidi_text(layout, left, top, right, align)) {
    if (!p.piece->placed.glyphs.empty()) {
      nv::draw_glyph_piece(painter, layout.font, layout.font_size, ImVec2(p.x, p.y), colour, p.piece->placed);
      continue;
    }
    const std::string& g = p.piece->glyphs;
    painter->AddText(layout.font, layout.font_size, ImVec2(p.x, p.y), colour, g.data(), g.data() + g.size());
  }
}

// Distance is the logarithm of the size ratio: for size 20, a 26 font (0.26) beats a 15 font
// (0.29). On a tie the earlier font stays. Empty text is covered by every font.
ImFont* font_for_size(float size, std::string_view text) {
  ImFont* best = nullptr;
  float best_distance = FLT_MAX;
  for (ImFont* font : ImGui::GetIO().Fonts->Fonts) {
    if (font == nullptr || !(font->FontSize > 0.0f)) continue;
    bool covers = true;
    for (size_t pos = 0; pos < text.size() && covers;) {
      const char32_t c = nv::decode_utf8(text, pos);
      // Characters skipped here never rule a font out, so the chosen font may lack a glyph for one
      // above U+FFFF.
      if (c == U' ' || c == U'\n' || c > 0xFFFF || is_never_drawn(c)) continue;
      covers = font->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
    }
    if (!covers) continue;
    const float distance = std::fabs(std::log(font->FontSize / size));
    if (distance < best_distance) {
      best = font;
      best_distance = distance;
    }
  }
  return best != nullptr ? best : ImGui::GetFont();
}

// Digits do not count, so a text of Arabic-Indic digits alone gives false.
bool holds_right_to_left(std::string_view text) {
  for (size_t pos = 0; pos < text.size();)
    if (char_direction(nv::decode_utf8(text, pos)) == CharDirection::right_to_left) return true;
  return false;
}

}  // namespace nv::kit
