#pragma once
// Asking fontconfig for font files: the system's monospace face, and faces that
// cover scripts the program's own font list does not.
//
// Only scalable TrueType or CFF faces are offered (ImGui's FreeType builder
// rasterises outlines; bitmap and colour faces are skipped). Every call builds
// its own fontconfig objects and frees them; fontconfig's global configuration
// is loaded on the first call. GUI thread (called while fonts are built).

#include <optional>
#include <string>
#include <vector>

namespace nv {

struct FoundFont {
  std::string path;
  int face_index = 0;
};

// The first scalable face that fontconfig gives for the family name (for example
// "monospace"), or none.
std::optional<FoundFont> find_font_for_family(const char* family);

// For each code point, the first scalable face, in fontconfig's order of
// preference for sans-serif text, that covers it; none where no installed face
// does. One sort serves the whole list.
std::vector<std::optional<FoundFont>> find_fonts_covering(const std::vector<char32_t>& code_points);

}  // namespace nv
