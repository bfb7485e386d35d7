#include "kit/text/glyph_draw.h"

#include <imgui_internal.h>

#include "kit/text/glyph_font_metrics.h"

namespace nv {
namespace {

// Glyph quads go into the draw list with the font's texture current.
struct FontTexture {
  FontTexture(ImDrawList* dl, const ImFont* font) : dl_(dl) { dl_->PushTextureID(font->ContainerAtlas->TexID); }
  ~FontTexture() { dl_->PopTextureID(); }
  ImDrawList* dl_;
};

// The draw list's current clip rectangle: glyphs wholly outside it add no
// vertices. Without this a label of a long hostile name added four vertices
// per character however little of it showed, enough to overflow 16-bit
// indices with a few labels.
struct Clip {
  explicit Clip(ImDrawList* dl) : min(dl->GetClipRectMin()), max(dl->GetClipRectMax()) {}
  ImVec2 min, max;
};

// Like ImFont::RenderChar, but without rounding each glyph to whole pixels:
// as in ImGui's own text drawing only the text's origin is rounded, so joined
// Arabic letters meet exactly.
void render(ImDrawList* dl, const Clip& clip, const ImFont* font, float size, ImVec2 pos, ImU32 color,
            char32_t cp) {
  if (draws_nothing(cp)) return;
  const ImFontGlyph* glyph = font->FindGlyph(imgui_char(cp));
  if (glyph == nullptr || !glyph->Visible) return;
  float scale = size / font->FontSize;
  ImVec2 a(pos.x + glyph->X0 * scale, pos.y + glyph->Y0 * scale);
  ImVec2 b(pos.x + glyph->X1 * scale, pos.y + glyph->Y1 * scale);
  if (b.x <= clip.min.x || a.x >= clip.max.x || b.y <= clip.min.y || a.y >= clip.max.y) return;
  if (glyph->Colored) color |= ~IM_COL32_A_MASK;
  dl->PrimReserve(6, 4);
  dl->PrimRectUV(a, b, ImVec2(glyph->U0, glyph->V0), ImVec2(glyph->U1, glyph->V1), color);
}

ImVec2 floor(ImVec2 p) { return ImVec2(IM_FLOOR(p.x), IM_FLOOR(p.y)); }

}  // namespace

void draw_glyph(ImDrawList* draw_list, const ImFont* font, float size, ImVec2 pos, ImU32 color,
                char32_t cp) {
  if ((color & IM_COL32_A_MASK) == 0) return;
  FontTexture tex(draw_list, font);
  render(draw_list, Clip(draw_list), font, size, floor(pos), color, cp);
}

void draw_glyph_piece(ImDrawList* draw_list, const ImFont* font, float size, ImVec2 pos, ImU32 color,
                      const GlyphPiece& piece) {
  if ((color & IM_COL32_A_MASK) == 0) return;
  draw_placed_glyphs(draw_list, font, size, floor(pos), color, piece.glyphs);
}

void draw_placed_glyphs(ImDrawList* draw_list, const ImFont* font, float size, ImVec2 pos, ImU32 color,
                        std::span<const PlacedGlyph> glyphs) {
  if ((color & IM_COL32_A_MASK) == 0) return;
  FontTexture tex(draw_list, font);
  Clip clip(draw_list);
  for (const PlacedGlyph& g : glyphs)
    render(draw_list, clip, font, size, ImVec2(pos.x + g.x, pos.y + g.y), color, g.draw);
}

}  // namespace nv
