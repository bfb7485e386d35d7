#pragma once
// The small glyph before every menu entry, chosen by the entry's untranslated
// English label so that an entry keeps its glyph in every language.
//
// Thread safety: `menu_icon_for_label` is a pure function (any thread);
// `font_has_glyph` reads the current ImGui context's fonts (GUI thread,
// during a frame).

#include <imgui.h>

#include <string_view>

namespace nv {

// U+2022, the glyph of every label outside the table and of glyphs the fonts
// cannot draw.
inline constexpr std::string_view kMenuBullet = "\xE2\x80\xA2";

// The glyph (one character as UTF-8) of an entry whose untranslated label is
// `label`, compared byte for byte; "•" for any other label. Labels end in
// three full stops, never in the ellipsis character; labels with placeholders
// ("Any file named {name}") are matched as written. Does not allocate.
std::string_view menu_icon_for_label(std::string_view label);

// Whether `font` has its own glyph (not the fallback) for the first character
// of `glyph`. REQUIRES: `glyph` is not empty.
bool font_has_glyph(const ImFont* font, std::string_view glyph);

// The glyph to draw for `label` in `font`: the table's glyph, or "•" when the
// font lacks it.
std::string_view menu_glyph_in_font(const ImFont* font, std::string_view label);

}  // namespace nv
