#pragma once
// Drawing placed glyphs with an ImGui font into a draw list: the thin step
// after layout. Characters that draw nothing (glyph_piece.h) are skipped, so
// a control never shows as the font's "?".
//
// Thread safety: GUI thread, during a frame (the draw list and font are the
// frame's).

#include <imgui.h>

#include <span>

#include "kit/text/glyph_piece.h"

namespace nv {

// One glyph with its origin (top left of its line box) at `pos`.
void draw_glyph(ImDrawList* draw_list, const ImFont* font, float size, ImVec2 pos, ImU32 color,
                char32_t cp);

// A piece with its top left at `pos`.
void draw_glyph_piece(ImDrawList* draw_list, const ImFont* font, float size, ImVec2 pos, ImU32 color,
                      const GlyphPiece& piece);

// Glyphs placed relative to `pos`, which is used as given (callers round the
// origin of a whole text once, so joined letters meet).
void draw_placed_glyphs(ImDrawList* draw_list, const ImFont* font, float size, ImVec2 pos, ImU32 color,
                        std::span<const PlacedGlyph> glyphs);

}  // namespace nv
