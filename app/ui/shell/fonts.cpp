#include "ui/shell/fonts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <list>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <imgui_freetype.h>

#include "ui/shell/font_lookup.h"
#include "ui/shell/theme.h"
#include "ui/text/bidi_widget_text.h"

namespace nv {
namespace {

// Glyph ranges baked for body and mono text. ImGui takes each code point from
// the first face of the family that has it and skips those no face has, so one
// list serves every face. CJK and Hangul are added only when a face covers them
// (their ideographs make the atlas large).
constexpr ImWchar kTextRanges[] = {
    0x0020, 0x052F,  // Latin, IPA, combining marks, Greek, Cyrillic
    0x0530, 0x05FF,  // Armenian, Hebrew
    0x0600, 0x06FF,  // Arabic
    0x0750, 0x077F,  // Arabic Supplement
    0x08A0, 0x08FF,  // Arabic Extended-A
    0x0900, 0x0DFF,  // Indic scripts
    0x0E00, 0x0E7F,  // Thai
    0x10A0, 0x10FF,  // Georgian
    0x1E00, 0x1FFF,  // Latin Extended Additional, Greek Extended
    0x2000, 0x206F,  // General Punctuation (isolates included)
    0x2070, 0x20CF,  // super- and subscripts, currency
    0x2100, 0x23FF,  // letterlike, number forms, arrows, mathematics, technical
    0x2460, 0x27BF,  // enclosed, box drawing, blocks, shapes, symbols, dingbats
    0x2C60, 0x2C7F,  // Latin Extended-C
    0xA720, 0xA7FF,  // Latin Extended-D
    0xFB00, 0xFB4F,  // Alphabetic Presentation Forms
    0xFB50, 0xFDFF,  // Arabic Presentation Forms-A
    0xFE70, 0xFEFF,  // Arabic Presentation Forms-B
    0xFFFD, 0xFFFD,  // replacement character
    0,
};

// The 30 px title font: Latin and Arabic only.
constexpr ImWchar kTitleRanges[] = {
    0x0020, 0x024F, 0x0600, 0x06FF, 0x2000, 0x206F, 0xFB50, 0xFDFF, 0xFE70, 0xFEFF, 0,
};

constexpr ImWchar kCjkExtraRanges[] = {
    0x3000, 0x30FF,  // CJK punctuation, Hiragana, Katakana
    0x31F0, 0x31FF,  // Katakana extensions
    0xFF00, 0xFFEF,  // half- and full-width forms
    0,
};

constexpr ImWchar kHangulRanges[] = {0x1100, 0x11FF, 0x3130, 0x318F, 0xAC00, 0xD7A3, 0};

// Scripts to look for in fontconfig when no registered face covers them: a
// probe character each.
struct FallbackProbe {
  const char* name;
  char32_t probe;
};
constexpr FallbackProbe kFallbackProbes[] = {
    {"fallback-arabic", 0x0627},     {"fallback-arabic-forms", 0xFEFB},
    {"fallback-hebrew", 0x05D0},     {"fallback-devanagari", 0x0915},
    {"fallback-bengali", 0x0995},    {"fallback-tamil", 0x0B95},
    {"fallback-thai", 0x0E01},       {"fallback-georgian", 0x10D0},
    {"fallback-armenian", 0x0531},   {"fallback-greek", 0x03B1},
    {"fallback-cyrillic", 0x0436},   {"fallback-symbols", 0x2713},
    {"fallback-cjk", 0x4E00},        {"fallback-kana", 0x3042},
    {"fallback-hangul", 0xAC00},
};

// The whole of a regular file; nullptr when it cannot be read or is empty.
std::shared_ptr<const std::vector<unsigned char>> read_whole_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  std::shared_ptr<std::vector<unsigned char>> bytes;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    bytes = std::make_shared<std::vector<unsigned char>>(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes->size()) {
      ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    if (done != bytes->size()) bytes.reset();
  }
  ::close(fd);
  return bytes;
}

FT_Library freetype() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    return lib;
  }();
  return library;
}

struct AtlasState {
  UiFonts fonts;
  unsigned generation = 0;
  bool loaded = false;
};

// Glyph ranges must live as long as any atlas refers to them; each build gets
// its own list (builds are rare: once per run, plus tests).
const ImWchar* keep_ranges(ImVector<ImWchar>&& ranges) {
  static std::list<ImVector<ImWchar>> kept;
  kept.emplace_back();
  kept.back().swap(ranges);
  return kept.back().Data;
}

AtlasState& atlas_state() {
  static AtlasState state;
  return state;
}

bool covered(const FontDefinitions& defs, char32_t cp) {
  return std::any_of(defs.faces.begin(), defs.faces.end(),
                     [cp](const FontFace& f) { return face_has_glyph(f, cp); });
}

void build_ranges(ImFontAtlas& atlas, const FontDefinitions& defs, ImVector<ImWchar>& out) {
  ImFontGlyphRangesBuilder builder;
  builder.AddRanges(kTextRanges);
  if (covered(defs, 0x4E00) || covered(defs, 0x3042)) {
    builder.AddRanges(kCjkExtraRanges);
    builder.AddRanges(atlas.GetGlyphRangesJapanese());
    builder.AddRanges(atlas.GetGlyphRangesChineseSimplifiedCommon());
  }
  if (covered(defs, 0xAC00)) builder.AddRanges(kHangulRanges);
  out.clear();
  builder.BuildRanges(&out);
}

// Adds one family to the atlas: its first face as a new font, the rest merged.
ImFont* add_family(ImFontAtlas& atlas, const FontDefinitions& defs, const std::vector<std::string>& names,
                   float size, const ImWchar* ranges) {
  ImFont* font = nullptr;
  for (const std::string& name : names) {
    ImFontConfig config;
    config.MergeMode = font != nullptr;
    config.FontDataOwnedByAtlas = false;
    config.SizePixels = size;
    config.OversampleH = 1;
    config.OversampleV = 1;
    ImFont* added = nullptr;
    if (name == kBuiltinFontName) {
      // The built-in font is a 13 px pixel font: use it at its own size only.
      if (size != kBodyFontSize) continue;
      added = atlas.AddFontDefault(&config);
    } else if (const FontFace* face = defs.face(name)) {
      config.FontNo = face->face_index;
      void* data = const_cast<unsigned char*>(face->data->data());
      added = atlas.AddFontFromMemoryTTF(data, static_cast<int>(face->data->size()), size, &config, ranges);
    }
    if (font == nullptr) font = added;
  }
  return font;
}

}  // namespace

std::vector<FontFileRow> default_font_table() {
  return {
      {"ui", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
      {"arabic", "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf"},
      {"arabic-noto", "/usr/share/fonts/noto/NotoSansArabic-Regular.ttf"},
      {"arabic-google-noto", "/usr/share/fonts/google-noto-sans-arabic/NotoSansArabic-Regular.ttf"},
      {"arabic-naskh", "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf"},
      {"cjk", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"},
  };
}

const FontFace* FontDefinitions::face(std::string_view name) const {
  for (const FontFace& f : faces) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

FontDefinitions default_font_definitions() {
  FontDefinitions defs;
  defs.proportional.emplace_back(kBuiltinFontName);
  defs.monospace.emplace_back(kBuiltinFontName);
  return defs;
}

bool read_font_file(FontDefinitions& defs, std::string_view name, const std::string& path, bool first,
                    int face_index) {
  auto data = read_whole_file(path);
  if (!data) return false;
  defs.faces.push_back(FontFace{std::string(name), path, face_index, std::move(data)});
  if (first) {
    defs.proportional.insert(defs.proportional.begin(), std::string(name));
  } else {
    defs.proportional.emplace_back(name);
  }
  defs.monospace.emplace_back(name);
  return true;
}

FontDefinitions font_definitions_from_table(const std::vector<FontFileRow>& rows) {
  FontDefinitions defs = default_font_definitions();
  for (const FontFileRow& row : rows) read_font_file(defs, row.name, row.path, row.name == "ui");
  return defs;
}

FontDefinitions program_font_definitions() {
  FontDefinitions defs = font_definitions_from_table(default_font_table());

  // ImGui's own monospace font is a 13 px pixel font; a real monospace face
  // reads better and covers more, so it goes in front of it.
  if (auto mono = find_font_for_family("monospace")) {
    if (auto data = read_whole_file(mono->path)) {
      defs.faces.push_back(FontFace{"mono", mono->path, mono->face_index, std::move(data)});
      defs.monospace.insert(defs.monospace.begin(), "mono");
    }
  }

  std::vector<char32_t> missing;
  std::vector<const char*> missing_names;
  for (const FallbackProbe& p : kFallbackProbes) {
    if (!covered(defs, p.probe)) {
      missing.push_back(p.probe);
      missing_names.push_back(p.name);
    }
  }
  std::vector<std::optional<FoundFont>> found = find_fonts_covering(missing);
  for (size_t i = 0; i < found.size(); ++i) {
    if (!found[i]) continue;
    // Several scripts may come from one file; register it once.
    bool known = std::any_of(defs.faces.begin(), defs.faces.end(), [&](const FontFace& f) {
      return f.path == found[i]->path && f.face_index == found[i]->face_index;
    });
    if (!known) read_font_file(defs, missing_names[i], found[i]->path, false, found[i]->face_index);
  }
  return defs;
}

bool face_has_glyph(const FontFace& face, char32_t cp) {
  if (!face.data || freetype() == nullptr) return false;
  FT_Face ft = nullptr;
  if (FT_New_Memory_Face(freetype(), face.data->data(), static_cast<FT_Long>(face.data->size()),
                         face.face_index, &ft) != 0) {
    return false;
  }
  bool has = FT_Get_Char_Index(ft, cp) != 0;
  FT_Done_Face(ft);
  return has;
}

UiFonts install_font_definitions(ImFontAtlas& atlas, const FontDefinitions& defs) {
  atlas.Clear();
  atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  atlas.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
  atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
  ImVector<ImWchar> built;
  build_ranges(atlas, defs, built);
  const ImWchar* ranges = keep_ranges(std::move(built));

  UiFonts fonts;
  fonts.body = add_family(atlas, defs, defs.proportional, kBodyFontSize, ranges);
  if (fonts.body == nullptr) fonts.body = atlas.AddFontDefault();
  // Ideographs and Hangul make up most of an atlas; the monospace font (file
  // contents in the preview) goes without them rather than double its size.
  fonts.mono = add_family(atlas, defs, defs.monospace, kBodyFontSize, kTextRanges);
  std::vector<std::string> title_family;
  for (const std::string& name : defs.proportional) {
    if (name == "ui" || name.starts_with("arabic") || name.starts_with("fallback-arabic")) title_family.push_back(name);
  }
  fonts.title = add_family(atlas, defs, title_family, kTitleFontSize, kTitleRanges);
  if (!atlas.Build()) {
    // A face FreeType could not read: fall back to ImGui's own font alone.
    atlas.Clear();
    atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    fonts = UiFonts{};
    fonts.body = atlas.AddFontDefault();
    atlas.Build();
  }
  if (fonts.mono == nullptr) fonts.mono = fonts.body;
  if (fonts.title == nullptr) fonts.title = fonts.body;
  return fonts;
}

ImFontAtlas& shared_font_atlas() {
  static ImFontAtlas atlas;
  return atlas;
}

unsigned font_atlas_generation() { return atlas_state().generation; }

const UiFonts& ui_fonts() { return atlas_state().fonts; }

void load_ui_fonts(ImGuiContext* ctx, bool dark) {
  AtlasState& state = atlas_state();
  ImFontAtlas& atlas = shared_font_atlas();
  // The fonts do not depend on the theme, so they are built once. The atlas is
  // locked while a frame is being built; a theme change then keeps the fonts.
  if (!state.loaded && !atlas.Locked) {
    state.fonts = install_font_definitions(atlas, program_font_definitions());
    state.loaded = true;
    ++state.generation;
    set_heading_font(state.fonts.title);
  }
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(ctx);
  ImGuiStyle style = make_style(ImGui::GetStyle(), dark);
  ImGui::SetCurrentContext(previous);
  install_style(ctx, style, dark);
}

}  // namespace nv
