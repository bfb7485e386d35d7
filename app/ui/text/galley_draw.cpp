#include "ui/text/galley_draw.h"

#include <cmath>

#include "kit/text/glyph_draw.h"

namespace nv {

void draw_galley(ImDrawList* draw_list, const ImFont* font, float size, ImVec2 pos, ImU32 color,
                 const TextGalley& galley) {
  // Rows are placed from the galley's rounded origin, as one text.
  pos = ImVec2(std::floor(pos.x), std::floor(pos.y));
  // Rows well above or below the clip rectangle are skipped whole (a row's
  // height of margin keeps marks that reach past their row); glyphs outside
  // it are skipped one by one when drawn.
  const float top = draw_list->GetClipRectMin().y;
  const float bottom = draw_list->GetClipRectMax().y;
  for (const GalleyRow& row : galley.rows) {
    float y = pos.y + row.y;
    if (y + 2 * row.height <= top || y - row.height >= bottom) continue;
    draw_placed_glyphs(draw_list, font, size, ImVec2(pos.x, y), color, row.glyphs);
  }
}

}  // namespace nv
