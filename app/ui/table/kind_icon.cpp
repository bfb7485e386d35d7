#include "ui/table/kind_icon.h"

#include "ui/table/file_kind.h"

namespace nv {
namespace {

// Outlines lie inside their rectangle's edge: a 1 px stroke centred half a
// pixel in.
void outline(ImDrawList* dl, ImVec2 a, ImVec2 b, float rounding, ImU32 color) {
  dl->AddRect(ImVec2(a.x + 0.5f, a.y + 0.5f), ImVec2(b.x - 0.5f, b.y - 0.5f), color, rounding, 0, 1.0f);
}

}  // namespace

float draw_file_kind_icon(ImDrawList* dl, ImVec2 o, bool is_folder, std::string_view extension, bool dark) {
  auto at = [&](float x, float y) { return ImVec2(o.x + x, o.y + y); };
  FileKind kind = file_kind(is_folder, extension);
  if (kind == FileKind::folder) {
    dl->AddRectFilled(at(1, 2.5f), at(7, 5.5f), IM_COL32(224, 176, 64, 255), 1.0f);
    dl->AddRectFilled(at(1, 4.5f), at(15, 14), IM_COL32(245, 200, 82, 255), 2.0f);
    outline(dl, at(1, 4.5f), at(15, 14), 2.0f, IM_COL32(200, 149, 40, 255));
    return kKindIconAdvance;
  }
  dl->AddRectFilled(at(3, 1), at(13, 15), dark ? IM_COL32(70, 70, 70, 255) : IM_COL32(255, 255, 255, 255), 1.0f);
  outline(dl, at(3, 1), at(13, 15), 1.0f, dark ? IM_COL32(160, 160, 160, 255) : IM_COL32(140, 140, 140, 255));
  if (auto band = file_kind_band(kind)) {
    dl->AddRectFilled(at(4, 9), at(12, 14), band->u32());
  } else {
    ImU32 line = dark ? IM_COL32(130, 130, 130, 255) : IM_COL32(185, 185, 185, 255);
    // Centred on the half pixel so each line covers exactly one pixel row.
    for (float y : {5.0f, 8.0f, 11.0f}) dl->AddLine(at(5, y + 0.5f), at(11, y + 0.5f), line, 1.0f);
  }
  return kKindIconAdvance;
}

}  // namespace nv
