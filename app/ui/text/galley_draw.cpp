#include "ui/text/galley_draw.h"

#include <cmath>

#include "kit/text/glyph_draw.h"

namespace nv {

void draw_galley(ImDrawList* draw_list, const ImFont* font, float size, ImVec2 pos, ImU32 color,
                 const TextGalley& galley) {
  // Rows are placed from the galley's rounded origin, as one text.
  pos = ImVec2(std::floor(pos.x), std::floor(pos.y));
  for (const GalleyRow& row : galley.rows)
    draw_placed_glyphs(draw_list, font, size, ImVec2(pos.x, pos.y + row.y), color, row.glyphs);
}

}  // namespace nv
