#include "ui/widgets/fit_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "ui/text/fake_metrics.h"

namespace nv {
namespace {

using testing::FakeMetrics;
using testing::visual_chars;

TEST(FitText, FittingTextIsWholeAndNotElided) {
  FakeMetrics m;
  TextGalley g = fit_text_to_width(m, "abc", false, 30.0f);
  EXPECT_FALSE(g.elided);
  EXPECT_EQ(visual_chars(g), "abc");
}

TEST(FitText, CutsToTheLongestPrefixThatFits) {
  FakeMetrics m;
  struct Case {
    std::string text;
    float width;
    std::string want;
  } cases[] = {
      {"abcdefgh", 50, "abcd\u2026"},
      {"abcdefgh", 79, "abcdef\u2026"},
      {"abcdefghi", 80, "abcdefg\u2026"},
      {"abcdefgh", 10, "\u2026"},
      {"a", 5, "\u2026"},                 // not even the ellipsis fits: it comes back alone
      {"abcdefgh", 0, "\u2026"},
      {"abcdefgh", -3, "\u2026"},
      {"\u00E9\u00E9\u00E9\u00E9", 30, "\u00E9\u00E9\u2026"},  // two-byte characters cut whole
  };
  for (const auto& c : cases) {
    TextGalley g = fit_text_to_width(m, c.text, false, c.width);
    EXPECT_TRUE(g.elided) << c.text << " " << c.width;
    EXPECT_EQ(g.text, c.text);
    std::string shown;
    for (const auto& gl : g.rows[0].glyphs) append_utf8(shown, gl.draw);
    EXPECT_EQ(shown, c.want) << c.text << " " << c.width;
    if (c.want != "\u2026") {
      EXPECT_LE(g.width, c.width);
    }
  }
}

TEST(FitText, PathKeepsItsPartsInOrder) {
  FakeMetrics m;
  std::string path = "/a/\u0635\u0648\u0631/file.txt";  // an Arabic folder
  TextGalley whole = fit_text_to_width(m, path, true, 1000.0f);
  EXPECT_EQ(visual_chars(whole), "/a/\u0631\u0648\u0635/file.txt");
  TextGalley cut = fit_text_to_width(m, path, true, 75.0f);
  EXPECT_TRUE(cut.elided);
  std::string shown;
  for (const auto& gl : cut.rows[0].glyphs) append_utf8(shown, gl.draw);
  EXPECT_EQ(shown.substr(shown.size() - 3), "\u2026");
  EXPECT_LE(cut.width, 75.0f);
}

}  // namespace
}  // namespace nv

namespace nv {
namespace {

TEST(FitText, EveryCutEndsInAnEllipsisOnACharacterBoundary) {
  FakeMetrics m;
  const std::string texts[] = {
      "/home/\u0635\u0648\u0631/\u00E9t\u00E9 2024/IMG_0001.jpg",
      "2024 \u062A\u0642\u0631\u064A\u0631 final",
      "abc\u200Ddef\u202Eghi",
  };
  for (const auto& text : texts) {
    for (bool path : {false, true}) {
      float full = fit_text_to_width(m, text, path, 1e9f).width;
      for (float width = -5; width < full + 20; width += 3) {
        TextGalley g = fit_text_to_width(m, text, path, width);
        EXPECT_EQ(g.text, text);
        if (width >= full) {
          EXPECT_FALSE(g.elided) << text << " " << width;
          continue;
        }
        ASSERT_TRUE(g.elided) << text << " " << width;
        // The glyphs in text order spell a prefix of the text, then "…".
        std::string shown;
        for (const auto& row : g.rows)
          for (const auto& gl : row.glyphs) append_utf8(shown, gl.draw ? gl.draw : U'?');
        ASSERT_GE(shown.size(), 3u);
        EXPECT_EQ(shown.substr(shown.size() - 3), "\u2026") << text << " " << width;
        EXPECT_TRUE(is_valid_utf8(shown));
        if (g.rows[0].glyphs.size() > 1) {
          EXPECT_LE(g.width, width) << text << " " << width;
        }
      }
    }
  }
}

// Counts the characters measured, a stand-in for the work a fit does.
class CountingMetrics : public FakeMetrics {
 public:
  float advance(char32_t cp) const override {
    ++calls;
    return FakeMetrics::advance(cp);
  }
  mutable size_t calls = 0;
};

TEST(FitText, EmptyTextStaysEmptyAtAnyWidth) {
  FakeMetrics m;
  for (float width : {100.0f, 0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
    TextGalley g = fit_text_to_width(m, "", true, width);
    EXPECT_FALSE(g.elided) << width;
    EXPECT_EQ(g.text, "") << width;
    EXPECT_EQ(g.width, 0.0f) << width;
  }
}

TEST(FitText, NanWidthFitsNothing) {
  FakeMetrics m;
  TextGalley g = fit_text_to_width(m, "abc", false, std::numeric_limits<float>::quiet_NaN());
  EXPECT_TRUE(g.elided);
  EXPECT_EQ(g.rows.at(0).glyphs.size(), 1u);  // "…" alone
}

TEST(FitText, WorkFollowsTheWidthNotTheLength) {
  // Names may be up to 65,535 bytes (a member of a compressed file, a server
  // listing): fitting one to a row must cost what the row can show.
  auto measure = [](size_t bytes, bool path) {
    std::string text;
    while (text.size() < bytes) text += path ? "folder/" : "n";
    text.resize(bytes);
    CountingMetrics m;
    TextGalley g = fit_text_to_width(m, text, path, 300.0f);
    EXPECT_TRUE(g.elided);
    EXPECT_LE(g.width, 300.0f);
    EXPECT_EQ(g.text.size(), bytes);
    return m.calls;
  };
  for (bool path : {false, true}) {
    size_t at_4k = measure(4096, path);
    size_t at_64k = measure(65535, path);
    EXPECT_EQ(at_4k, at_64k) << "path=" << path;
    // Comparable to a name of 255 bytes cut to the same width.
    EXPECT_LE(at_64k, 3 * measure(255, path)) << "path=" << path;
  }
}

TEST(FitText, LongTextThatFitsComesBackWhole) {
  // Over 1 KiB but narrow: marks that take no width.
  FakeMetrics m;
  std::string text = "a";
  while (text.size() < 3000) text += "\u064E";  // Arabic fatha, zero advance in the fake font
  text += "b";
  TextGalley g = fit_text_to_width(m, text, false, 25.0f);
  EXPECT_FALSE(g.elided);
  EXPECT_EQ(g.text, text);
}

TEST(FitText, LongTextIsCutWhereTheShortSearchWouldCutIt) {
  FakeMetrics m;
  std::string text(5000, 'x');
  for (float width : {0.0f, 9.0f, 10.0f, 55.0f, 300.0f, 2555.0f, 49999.0f}) {
    TextGalley g = fit_text_to_width(m, text, false, width);
    size_t chars = static_cast<size_t>(std::max(0.0f, width - 10.0f) / 10.0f);  // "…" is 10 wide
    EXPECT_TRUE(g.elided) << width;
    EXPECT_EQ(g.rows.at(0).glyphs.size(), chars + 1) << width;
  }
}

}  // namespace
}  // namespace nv
