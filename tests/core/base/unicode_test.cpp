#include "core/base/unicode.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace nv {
namespace {

TEST(ToLower, FullMapping) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"", ""},
      {"README.TXT", "readme.txt"},
      {"ÄÖÜ", "äöü"},
      {"ΟΔΟΣ", "οδοσ"},                 // capital sigma is σ wherever it stands
      {"ΣΑ ΣΑΣ", "σα σασ"},
      {"ΟΔΟΣ.txt", "οδοσ.txt"},
      {"ΣΊΣΥΦΟΣ.TXT", "σίσυφοσ.txt"},
      {"οδος", "οδοσ"},                 // the final sigma is σ too
      {"ς", "σ"},
      {"Σ", "σ"},
      {"İstanbul", "i\xCC\x87stanbul"},  // one character becomes two
      {"ẞ", "ß"},
      {"Ａ", "ａ"},                      // full-width letters
      {"مرحبا", "مرحبا"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_lower(c.in), c.want) << c.in;
}

TEST(ToLower, EveryCharacterMapsOnItsOwn) {
  // Each code point lower-cases as ICU's full mapping of that code point
  // alone (no neighbours, root locale), except that ς is taken as σ.
  for (UChar32 cp = 0x80; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string one;
    append_utf8(one, static_cast<char32_t>(cp));
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(one);
    u.toLower(icu::Locale::getRoot());
    std::string want;
    u.toUTF8String(want);
    if (cp == 0x3C2) want = "σ";
    ASSERT_EQ(to_lower(one), want) << std::hex << cp;
  }
}

TEST(ToLower, PiecesLowerAsTheWhole) {
  // No context: lower-casing a text equals lower-casing its pieces, which the
  // folder walk of the exclusion matcher and the index names rely on.
  const std::string text = "ΟΔΟΣ/ΣΊΣΥΦΟΣ.TXT/Σ/aΣ.Σ/İx/ΣΣ";
  std::string pieces;
  for (size_t start = 0; start <= text.size();) {
    size_t slash = text.find('/', start);
    if (slash == std::string::npos) slash = text.size();
    pieces += to_lower(std::string_view(text).substr(start, slash - start));
    if (slash < text.size()) pieces += '/';
    start = slash + 1;
  }
  EXPECT_EQ(to_lower(text), pieces);
}

TEST(ToLower, InvalidBytesBecomeReplacement) {
  EXPECT_EQ(to_lower("A\xFF" "B"), "a\xEF\xBF\xBD" "b");
}

TEST(LossyUtf8, ReplacesMaximalSubparts) {
  struct Case {
    std::string in;
    std::string want;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\x80z", "a\xEF\xBF\xBDz"},
      {"\xE2\x82", "\xEF\xBF\xBD"},                   // cut 3-byte sequence: one replacement
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},       // overlong: each byte
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lossy_utf8(c.in), c.want) << c.in;
    EXPECT_TRUE(is_valid_utf8(lossy_utf8(c.in)));
  }
}

TEST(Utf8, FloorNeverCutsACharacter) {
  std::string s = "a\xC3\xA9\xE2\x82\xAC";  // a é €
  EXPECT_EQ(utf8_floor(s, 0), 0u);
  EXPECT_EQ(utf8_floor(s, 1), 1u);
  EXPECT_EQ(utf8_floor(s, 2), 1u);
  EXPECT_EQ(utf8_floor(s, 3), 3u);
  EXPECT_EQ(utf8_floor(s, 5), 3u);
  EXPECT_EQ(utf8_floor(s, 6), 6u);
  EXPECT_EQ(utf8_floor(s, 99), 6u);
}

TEST(Utf8, DecodeAndAppendRoundTrip) {
  std::string s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  std::string back;
  for (size_t pos = 0; pos < s.size();) append_utf8(back, decode_utf8(s, pos));
  EXPECT_EQ(back, s);
}

TEST(Properties, MatchUnicodeData) {
  EXPECT_TRUE(is_white_space(U' '));
  EXPECT_TRUE(is_white_space(U'\u3000'));
  EXPECT_FALSE(is_white_space(U'a'));
  EXPECT_TRUE(is_alphabetic(U'ب'));
  EXPECT_FALSE(is_alphabetic(U'1'));
  EXPECT_TRUE(is_numeric(U'٣'));
  EXPECT_TRUE(is_numeric(U'½'));
  EXPECT_FALSE(is_numeric(U'x'));
}

}  // namespace
}  // namespace nv
