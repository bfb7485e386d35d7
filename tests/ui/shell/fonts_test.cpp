/*
 * Turns tables of names and paths into font definitions, checks which faces are kept and in what
 * family order, then builds atlases from them and looks up glyphs. The fixture copies one real
 * font under made-up names, so in the table cases the result depends on which files exist, not on
 * what they contain. The last case works on the shared atlas instead of a local one.
 */
#include "ui/shell/fonts.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace nv {
namespace {

namespace fs = std::filesystem;

const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running.
    if (!fs::exists(kDejaVu)) GTEST_SKIP() << "DejaVu Sans is not installed";
  }
  // A font file at a made-up location (a copy of DejaVu Sans).
  std::string font_at(const std::string& name) {
    fs::path p = dir_ / name;
    fs::copy_file(kDejaVu, p);
    return p.string();
  }
  std::string missing(const std::string& name) { return (dir_ / name).string(); }

  // Must stay declared before dir_, whose initialiser reads its path; members are initialised in
  // declaration order.
  nv::testing::TempDir temp_{"nvfind-fonts"};
  fs::path dir_ = temp_.path();
};

using Names = std::vector<std::string>;

TEST_F(FontFiles, TableOrderGivesFamilyOrder) {
  auto defs = font_definitions_from_table({
      {"ui", font_at("ui.ttf")},
      {"arabic", font_at("a1.ttf")},
      {"arabic-noto", missing("a2.ttf")},
      {"arabic-google-noto", missing("a3.ttf")},
      {"arabic-naskh", font_at("a4.ttf")},
      {"cjk", font_at("cjk.ttc")},
  });
  // Missing files drop out and the rest keep their table order. Only the head differs: the
  // proportional family starts with "ui", the monospace one with the built-in font.
  EXPECT_EQ(defs.proportional, (Names{"ui", "builtin", "arabic", "arabic-naskh", "cjk"}));
  EXPECT_EQ(defs.monospace, (Names{"builtin", "ui", "arabic", "arabic-naskh", "cjk"}));
  // Four of the six files exist; "builtin" is named in the families but has no entry among the
  // faces.
  EXPECT_EQ(defs.faces.size(), 4u);
}

TEST_F(FontFiles, OnlyCjkInstalledFallsBackToTheBuiltInFontFirst) {
  auto defs = font_definitions_from_table({
      {"ui", missing("ui.ttf")},
      {"arabic", missing("a1.ttf")},
      {"cjk", font_at("cjk.ttc")},
  });
  EXPECT_EQ(defs.proportional, (Names{"builtin", "cjk"}));
}

TEST_F(FontFiles, NothingInstalledLeavesTheBuiltInFont) {
  auto defs = font_definitions_from_table({{"ui", missing("ui.ttf")}, {"cjk", missing("c.ttc")}});
  EXPECT_EQ(defs.proportional, (Names{"builtin"}));
  EXPECT_TRUE(defs.faces.empty());
  ImFontAtlas atlas;
  UiFonts fonts = install_font_definitions(atlas, defs);
  // Even without a single face to load, installing must give a usable body font.
  ASSERT_NE(fonts.body, nullptr);
  EXPECT_TRUE(atlas.IsBuilt());
  EXPECT_NE(fonts.body->FindGlyphNoFallback('A'), nullptr);
}

TEST_F(FontFiles, UnreadableAndEmptyFilesAreSkipped) {
  FontDefinitions defs = default_font_definitions();
  fs::create_directory(dir_ / "folder.ttf");
  // A folder passes a plain existence check, so the failure has to come from trying to read it.
  EXPECT_FALSE(read_font_file(defs, "x", (dir_ / "folder.ttf").string(), false));
  std::ofstream(dir_ / "empty.ttf").close();
  EXPECT_FALSE(read_font_file(defs, "y", (dir_ / "empty.ttf").string(), false));
  EXPECT_EQ(defs.proportional, (Names{"builtin"}));
}

TEST_F(FontFiles, AtlasCoversLatinArabicAndItsPresentationForms) {
  auto defs = font_definitions_from_table({{"ui", font_at("ui.ttf")}});
  ImFontAtlas atlas;
  UiFonts fonts = install_font_definitions(atlas, defs);
  ASSERT_NE(fonts.body, nullptr);
  EXPECT_EQ(fonts.body->FontSize, kBodyFontSize);
  EXPECT_EQ(fonts.title->FontSize, kTitleFontSize);
  // Joined Arabic is drawn with presentation forms such as the lam-alef ligature U+FEFB, so the
  // base letters alone are not enough. The lookup without fallback returns null for a gap, where
  // the ordinary one would return a substitute glyph and hide it.
  for (char32_t cp : {U'A', U'é', U'Ж', U'\u0627', U'\u0644', U'\uFEFB', U'\uFE8E', U'\u2026'}) {
    EXPECT_NE(fonts.body->FindGlyphNoFallback(static_cast<ImWchar>(cp)), nullptr) << std::hex << static_cast<unsigned>(cp);
  }
  EXPECT_NE(fonts.title->FindGlyphNoFallback(static_cast<ImWchar>(0xFEFB)), nullptr);
  EXPECT_NE(fonts.mono->FindGlyphNoFallback(static_cast<ImWchar>(0x0627)), nullptr);
}

TEST_F(FontFiles, FaceCoverageComesFromTheFontItself) {
  FontDefinitions defs = default_font_definitions();
  ASSERT_TRUE(read_font_file(defs, "ui", font_at("ui.ttf"), true));
  const FontFace* face = defs.face("ui");
  ASSERT_NE(face, nullptr);
  EXPECT_TRUE(face_has_glyph(*face, U'A'));
  EXPECT_TRUE(face_has_glyph(*face, 0xFEFB));
  EXPECT_FALSE(face_has_glyph(*face, 0x4E00));  // no CJK in DejaVu Sans
}

TEST(ProgramFonts, LoadBuildsTheSharedAtlasOnceAndKeepsItForThemeChanges) {
  // A context given an atlas does not own it, so destroying the context below leaves the shared
  // atlas alive.
  ImGuiContext* ctx = ImGui::CreateContext(&shared_font_atlas());
  load_ui_fonts(ctx, /*dark=*/true);
  const unsigned generation = font_atlas_generation();
  ASSERT_NE(ui_fonts().body, nullptr);
  EXPECT_TRUE(shared_font_atlas().IsBuilt());
  load_ui_fonts(ctx, /*dark=*/false);
  // An unchanged generation shows that the second load, with the other theme, did not rebuild the
  // atlas.
  EXPECT_EQ(font_atlas_generation(), generation);
  ImGui::DestroyContext(ctx);
}

}  // namespace
}  // namespace nv
