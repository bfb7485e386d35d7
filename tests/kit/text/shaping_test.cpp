#include "kit/text/shaping.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

TEST(ShapeArabic, OneCharacterPerCharacter) {
  struct Case {
    std::u32string in;
    std::u32string want;
  } cases[] = {
      {U"", U""},
      {U"\u0628", U"\uFE8F"},                          // beh alone: isolated
      {U"\u0628\u0628", U"\uFE91\uFE90"},              // initial, final
      {U"\u0628\u0628\u0628", U"\uFE91\uFE92\uFE90"},  // initial, medial, final
      {U"\u0644\u0627", U"\uFEFF\uFEFB"},              // lam-alef: place holder and ligature
      {U"\u0628\u0644\u0627", U"\uFE91\uFEFF\uFEFC"},  // joined lam-alef: final ligature
      {U"\u0628\u064E\u0628", U"\uFE91\u064E\uFE90"},  // a mark is transparent to joining
      {U"\u0628\u200D", U"\uFE91\u200D"},              // ZWJ asks the letter to join
      {U"\u0628\u200C\u0628", U"\uFE8F\u200C\uFE8F"},  // ZWNJ stops joining
      {U"abc", U"abc"},
      {U"(\u0628)", U"(\uFE8F)"},                      // brackets are left to the layout
  };
  for (const auto& c : cases) {
    std::u32string got = shape_arabic(c.in);
    EXPECT_EQ(got.size(), c.in.size());
    EXPECT_EQ(got, c.want);
  }
}

TEST(ShapeArabic, JoinsOnlyWithinOneLevel) {
  std::u32string text = U"\u0628\u0628";
  std::vector<uint8_t> split{1, 3};
  EXPECT_EQ(shape_arabic(text, split), U"\uFE8F\uFE8F");
}

TEST(ShapeArabic, Utf8Input) {
  EXPECT_EQ(shape_arabic_utf8("\xD9\x84\xD8\xA7"), U"\uFEFF\uFEFB");
  EXPECT_EQ(shape_arabic_utf8("\xFF"), U"\uFFFD");
}

}  // namespace
}  // namespace nv
