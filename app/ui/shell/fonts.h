#pragma once
// Fonts of every window: which font files are used and in which order, so that
// Latin, Arabic, CJK and further scripts all render.
//
// One font atlas is shared by the ImGui contexts of all native windows
// (`shared_font_atlas`). It holds three fonts:
//   body  - 13 px, the default font of every context;
//   mono  - 13 px, a monospace face first, then the body faces as fallbacks;
//   title - 30 px, Latin and Arabic only (the product name on the splash).
// Each is the first face of its family with the later faces merged in: ImGui
// takes every glyph from the first face that has it.
//
// Proportional family order: "ui" (DejaVu Sans), ImGui's built-in font, the
// Arabic Noto faces that exist (four known locations), "cjk", then fallbacks
// that fontconfig finds for scripts none of those cover. Missing or unreadable
// files are skipped silently; with none present the built-in font alone is used.
//
// Threads: GUI thread only. The atlas may only change between frames; a call to
// load_ui_fonts in the middle of a frame keeps the fonts it has (they do not
// depend on the theme) and only installs the style.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

namespace nv {

inline constexpr float kBodyFontSize = 13.0f;
inline constexpr float kTitleFontSize = 30.0f;

// One font file of the fixed table: the name it is registered under and its path.
struct FontFileRow {
  std::string name;
  std::string path;
};

// The fixed table, in order: "ui", "arabic", "arabic-noto", "arabic-google-noto",
// "arabic-naskh", "cjk".
std::vector<FontFileRow> default_font_table();

// The name under which ImGui's built-in font stands in a family list.
inline constexpr std::string_view kBuiltinFontName = "builtin";

// A registered font file: its bytes (shared between families), and the face
// within the file.
struct FontFace {
  std::string name;
  std::string path;
  int face_index = 0;
  std::shared_ptr<const std::vector<unsigned char>> data;
};

// The font definitions being built: the registered faces and the two families as
// lists of names (kBuiltinFontName for ImGui's own font).
struct FontDefinitions {
  std::vector<FontFace> faces;
  std::vector<std::string> proportional;
  std::vector<std::string> monospace;

  const FontFace* face(std::string_view name) const;
};

// ImGui's built-in font in both families, the way a fresh definition starts.
FontDefinitions default_font_definitions();

// Registers one font file when it can be read: its bytes under `name`, the name
// at the front of the proportional family when `first`, else at its end, and at
// the end of the monospace family. Returns whether it was registered.
bool read_font_file(FontDefinitions& defs, std::string_view name, const std::string& path, bool first,
                    int face_index = 0);

// The definitions from a table of files (rows in order, "first" only for "ui").
FontDefinitions font_definitions_from_table(const std::vector<FontFileRow>& rows);

// The program's definitions: the default table, a monospace face at the front of
// the monospace family, and fontconfig fallbacks for uncovered scripts.
FontDefinitions program_font_definitions();

// Whether a registered face has a glyph for `cp`.
bool face_has_glyph(const FontFace& face, char32_t cp);

// The three fonts of an atlas (title and mono fall back to body when they
// cannot be made).
struct UiFonts {
  ImFont* body = nullptr;
  ImFont* mono = nullptr;
  ImFont* title = nullptr;
};

// Fills `atlas` from the definitions (clearing it first) and builds it.
UiFonts install_font_definitions(ImFontAtlas& atlas, const FontDefinitions& defs);

// The atlas shared by every window's ImGui context; FreeType rasterises it.
ImFontAtlas& shared_font_atlas();

// Raised each time the shared atlas is rebuilt, so every window knows to upload
// its own copy of the font texture again.
unsigned font_atlas_generation();

// The fonts of the shared atlas (all nullptr before the first load_ui_fonts).
const UiFonts& ui_fonts();

// Builds the shared atlas from program_font_definitions() when it was not built
// yet and the atlas is not in use by a frame, then installs the theme's style
// (theme.h) in `ctx`.
void load_ui_fonts(ImGuiContext* ctx, bool dark);

}  // namespace nv
