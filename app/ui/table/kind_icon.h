#pragma once
// The small icon in front of every name in the results table, painted from
// rectangles and lines (no image files): a folder, or a sheet of paper with a
// coloured band for programs, pictures, audio, video, compressed files and
// system libraries (file_kind.h), and three text lines for anything else.
//
// Painted for every visible row in every frame, so it allocates nothing: four
// or five shapes added to the draw list.
//
// Thread safety: GUI thread, inside a frame.

#include <imgui.h>

#include <string_view>

namespace nv {

inline constexpr float kKindIconSize = 16.0f;
// The icon's square and the gap after it.
inline constexpr float kKindIconAdvance = kKindIconSize + 4.0f;

// Paints the icon into the 16 x 16 square whose top left is `top_left`.
// Gives the width it takes with the gap after it (kKindIconAdvance).
float draw_file_kind_icon(ImDrawList* draw_list, ImVec2 top_left, bool is_folder, std::string_view extension,
                          bool dark);

}  // namespace nv
