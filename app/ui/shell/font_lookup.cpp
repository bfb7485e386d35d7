/*
 * Picks font files from fontconfig's sorted list of installed faces. Both public functions get the
 * list from sorted_fonts, filter it with usable_face, copy path and face index out through
 * found_font, and then destroy the set.
 */
#include "ui/shell/font_lookup.h"

#include <cstring>

#include <fontconfig/fontconfig.h>

namespace nv {
namespace {

// A face ImGui's FreeType builder can draw: scalable outlines, not a colour font.
bool usable_face(FcPattern* font) {
  FcBool scalable = FcFalse;
  // A face that does not state whether it is scalable is refused, while one without a colour or
  // format entry passes the later tests.
  if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable) return false;
#ifdef FC_COLOR
  FcBool color = FcFalse;
  if (FcPatternGetBool(font, FC_COLOR, 0, &color) == FcResultMatch && color) return false;
#endif
  FcChar8* format = nullptr;
  if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) == FcResultMatch) {
    const char* f = reinterpret_cast<const char*>(format);
    if (std::strcmp(f, "TrueType") != 0 && std::strcmp(f, "CFF") != 0) return false;
  }
  return true;
}

std::optional<FoundFont> found_font(FcPattern* font) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || file == nullptr) return std::nullopt;
  int index = 0;
  FcPatternGetInteger(font, FC_INDEX, 0, &index);
  // The path is copied because `file` points into the pattern, which goes with its font set.
  return FoundFont{reinterpret_cast<const char*>(file), index};
}

// Sorted fonts for a family name; nullptr when fontconfig cannot start.
FcFontSet* sorted_fonts(const char* family) {
  if (!FcInit()) return nullptr;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  if (pattern == nullptr) return nullptr;
  // FcFontSort expects a pattern that has been through both substitutions.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // The first FcFalse turns trimming off. Trimming drops faces that add no new characters, even
  // where usable_face refuses the earlier face that made them redundant.
  FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  return set;
}

}  // namespace

std::optional<FoundFont> find_font_for_family(const char* family) {
  FcFontSet* set = sorted_fonts(family);
  if (set == nullptr) return std::nullopt;
  std::optional<FoundFont> found;
  for (int i = 0; i < set->nfont && !found; ++i) {
    if (usable_face(set->fonts[i])) found = found_font(set->fonts[i]);
  }
  FcFontSetDestroy(set);
  return found;
}

std::vector<std::optional<FoundFont>> find_fonts_covering(const std::vector<char32_t>& code_points) {
  std::vector<std::optional<FoundFont>> found(code_points.size());
  if (code_points.empty()) return found;
  FcFontSet* set = sorted_fonts("sans-serif");
  // The result still has one entry per code point, all none, so callers can index it alongside
  // their own list.
  if (set == nullptr) return found;
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    if (!usable_face(font)) continue;
    FcCharSet* charset = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) continue;
    for (size_t k = 0; k < code_points.size(); ++k) {
      // A filled entry is left alone, so the face earliest in the order wins for each code point.
      if (!found[k] && FcCharSetHasChar(charset, code_points[k])) found[k] = found_font(font);
    }
  }
  FcFontSetDestroy(set);
  return found;
}

}  // namespace nv
