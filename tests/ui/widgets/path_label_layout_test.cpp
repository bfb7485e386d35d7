#include "ui/widgets/path_label_layout.h"

#include <gtest/gtest.h>

#include "ui/text/fake_metrics.h"

namespace nv {
namespace {

using testing::FakeMetrics;
using testing::visual_chars;

std::vector<std::string> parts_of(const std::string& path) {
  std::vector<std::string> out;
  for (const PathPart& p : path_parts(path)) out.push_back(path.substr(p.start, p.end - p.start));
  return out;
}

TEST(PathParts, Cases) {
  struct Case {
    std::string path;
    std::vector<std::string> want;
  } cases[] = {
      {"", {}},
      {"archive.tar.gz", {"archive.tar", ".gz"}},
      {".bashrc", {".bashrc"}},
      {"name.", {"name."}},
      {"name. ", {"name. "}},        // only whitespace after the dot
      {"a.b ", {"a", ".b "}},
      {"a/b/", {"a", "/", "b", "/"}},
      {"/home/u/x.txt", {"/", "home", "/", "u", "/", "x", ".txt"}},
      {"C:\\dir\\f.doc", {"C:", "\\", "dir", "\\", "f", ".doc"}},
      {"a//b", {"a", "//", "b"}},
      {"z.zip\u203Ain/m.txt", {"z", ".zip", "\u203A", "in", "/", "m", ".txt"}},
      {"dir.d/file", {"dir", ".d", "/", "file"}},
  };
  for (const auto& c : cases) EXPECT_EQ(parts_of(c.path), c.want) << c.path;
}

TEST(PathLayout, ArabicNameKeepsItsExtensionOnTheRight) {
  FakeMetrics m;
  std::string name = "تقرير";
  TextGalley g = layout_path_text(m, "/docs/" + name + ".pdf", true);
  ASSERT_EQ(g.rows.size(), 1u);
  // Folders left to right, the Arabic name right to left, then its extension.
  EXPECT_EQ(visual_chars(g), "/docs/\u0631\u064A\u0631\u0642\u062A.pdf");
  // Laid out as one text, the extension would jump to the other side.
  TextGalley plain = layout_path_text(m, name + ".pdf", false);
  EXPECT_EQ(visual_chars(plain), "pdf.\u0631\u064A\u0631\u0642\u062A");
}

TEST(PathLayout, MixedArabicFoldersReadLeftToRight) {
  FakeMetrics m;
  std::string a = "صور", b = "رحلة";
  TextGalley g = layout_path_text(m, "/home/" + a + "/" + b + "/IMG_1.jpg", true);
  std::string ra = "\u0631\u0648\u0635", rb = "\u0629\u0644\u062D\u0631";
  EXPECT_EQ(visual_chars(g), "/home/" + ra + "/" + rb + "/IMG_1.jpg");
  EXPECT_EQ(g.rows[0].glyphs.size(), testing::char_offsets(g.text, 0, g.text.size()).size());
}

TEST(PathLayout, WidthIsTheSumOfParts) {
  FakeMetrics m;
  TextGalley g = layout_path_text(m, "ab/cd.e", true);
  EXPECT_EQ(g.width, 70.0f);
  EXPECT_EQ(g.height, 16.0f);
  TextGalley empty = layout_path_text(m, "", true);
  EXPECT_EQ(empty.width, 0.0f);
  ASSERT_EQ(empty.rows.size(), 1u);
}

TEST(PathLayout, LineFeedInANameStaysOnOneRow) {
  FakeMetrics m;
  TextGalley g = layout_path_text(m, "a\nb/c", true);
  ASSERT_EQ(g.rows.size(), 1u);
  EXPECT_EQ(visual_chars(g), "ab/c");
}

TEST(PathLayout, WrappedPathBreaksBeforeAPartAndInsideALongName) {
  // A hover text of a long path stays inside the window: rows end before a
  // part that would pass the width, a name wider than a row is cut between
  // letters, and the path still reads left to right row after row.
  FakeMetrics m;
  const std::string name(25, 'n');
  const std::string path = "/home/user/" + name + ".txt";
  BidiLayout l = layout_path_rows(m, path, 100.0f);
  ASSERT_GE(l.rows.size(), 4u);
  TextGalley g = ui_text_galley(l);
  std::string read;
  size_t glyphs = 0;
  for (size_t r = 0; r < g.rows.size(); ++r) {
    EXPECT_LE(g.rows[r].width, 100.0f) << r;
    if (r > 0) {
      EXPECT_EQ(g.rows[r].start, g.rows[r - 1].end);
    }
    read += visual_chars(g, r);
    glyphs += g.rows[r].glyphs.size();
  }
  EXPECT_EQ(read, path);
  EXPECT_EQ(glyphs, path.size());
  EXPECT_EQ(g.rows.back().end, path.size());
  // Rows end between parts: "/home/user" fills the first row exactly.
  EXPECT_EQ(visual_chars(g, 0), "/home/user");
  // Unwrapped, it is the one row of before.
  BidiLayout one = layout_path_rows(m, path, kNoWrap);
  ASSERT_EQ(one.rows.size(), 1u);
  EXPECT_EQ(one.width, layout_path_row(m, path).width);
}

}  // namespace
}  // namespace nv
