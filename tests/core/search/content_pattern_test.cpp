/*
 * Checks how a content search value becomes a byte pattern. content_key_encoding picks the
 * encoding from the key, encode_char_for_content writes one character as byte escapes,
 * literal_content_pattern joins the case variants of each character, and build_content_value gives
 * the finished pattern, or a kind for empty and invalid values. The patterns work on raw bytes, so
 * the tests compare both the pattern text and what is found in hand-made byte strings.
 */
#include "core/search/content_pattern.h"

#include <gtest/gtest.h>

#include <string>

#include <re2/re2.h>

#include "core/search/content_encoding.h"

namespace nv {
namespace {

using enum ContentEncoding;

TEST(ContentKeyEncoding, Keys) {
  struct Case {
    const char* key;
    ContentEncoding want;
  } cases[] = {
      {"content", Default},         {"utf8content", Utf8},         {"ansicontent", SingleByte},
      {"contenta", SingleByte},     {"utf16content", Utf16Le},     {"utf16lecontent", Utf16Le},
      {"unicodecontent", Utf16Le},  {"wcharcontent", Utf16Le},     {"contentw", Utf16Le},
      {"utf16becontent", Utf16Be},  {"Content", NotContent},       {"contents", NotContent},
      {"size", NotContent},         {"", NotContent},
  };
  // Keys are compared exactly: "Content" with a capital and "contents" with one more letter are
  // not content keys.
  for (const auto& c : cases) EXPECT_EQ(content_key_encoding(c.key), c.want) << c.key;
}

TEST(EncodeCharForContent, BytesAsEscapes) {
  struct Case {
    char32_t c;
    ContentEncoding e;
    // Empty when the encoding has no form for the character. SingleByte writes the code point as
    // one byte, so U+00FF still fits and U+20AC does not. For the surrogate pair, 1F600 less 10000
    // is F600 (hex); its upper ten bits are 3D and the lower ten 200, giving D83D and DE00.
    std::optional<std::string> want;
  } cases[] = {
      {U'a', Default, "\\x61"},
      {U'a', Utf8, "\\x61"},
      {U'é', Default, "\\xc3\\xa9"},
      {U'€', Default, "\\xe2\\x82\\xac"},
      {U'😀', Default, "\\xf0\\x9f\\x98\\x80"},
      {U'a', Utf16Le, "\\x61\\x00"},
      {U'a', Utf16Be, "\\x00\\x61"},
      {U'€', Utf16Le, "\\xac\\x20"},
      {U'😀', Utf16Le, "\\x3d\\xd8\\x00\\xde"},  // surrogate pair D83D DE00
      {U'😀', Utf16Be, "\\xd8\\x3d\\xde\\x00"},
      {U'é', SingleByte, "\\xe9"},
      {U'ÿ', SingleByte, "\\xff"},
      {U'€', SingleByte, std::nullopt},  // no single-byte form here
      {U'a', NotContent, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(encode_char_for_content(c.c, c.e), c.want) << static_cast<unsigned>(c.c) << " in " << int(c.e);
}

TEST(LiteralContentPattern, CaseVariants) {
  struct Case {
    const char* value;
    ContentEncoding e;
    bool case_sensitive;
    // One group per character. Variants that start with the same byte share it in front of an
    // inner group: É is C3 89 and é is C3 A9, so the group is C3 followed by 89 or A9.
    std::optional<std::string> want;
    // The sum of the longest variant of each character, in bytes. For ß the variants take one and
    // two bytes, so it counts as 2.
    std::size_t longest;
  } cases[] = {
      {"ab", Default, false, "(?:\\x41|\\x61)(?:\\x42|\\x62)", 2},
      {"ab", Default, true, "(?:\\x61)(?:\\x62)", 2},
      {"1", Default, false, "(?:\\x31)", 1},
      {".", Default, false, "(?:\\x2e)", 1},
      // ß: its upper-case mapping SS gives the variant S.
      {"ß", Default, false, "(?:\\x53|\\xc3\\x9f)", 2},
      {"é", Default, false, "(?:\\xc3(?:\\x89|\\xa9))", 2},
      {"é", Default, true, "(?:\\xc3\\xa9)", 2},
      {"é", SingleByte, false, "(?:\\xc9|\\xe9)", 1},
      {"a", Utf16Le, false, "(?:\\x41\\x00|\\x61\\x00)", 2},
      {"a", Utf16Be, false, "(?:\\x00(?:\\x41|\\x61))", 2},
      {"€", SingleByte, false, std::nullopt, 0},
      {"a€", SingleByte, false, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    std::size_t longest = 0;
    EXPECT_EQ(literal_content_pattern(c.value, c.e, c.case_sensitive, &longest), c.want) << c.value;
    // Without a pattern the length has no meaning and is not compared. One character that cannot
    // be encoded, as in "a€", makes the whole value fail.
    if (c.want) {
      EXPECT_EQ(longest, c.longest) << c.value;
    }
  }
}

// Writes the low byte of each unit first. The input is already UTF-16, so a character outside the
// basic plane arrives as two units and gives four bytes.
std::string utf16le(std::u16string_view s) {
  std::string out;
  for (char16_t u : s) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

// The same with the high byte first, so "a" becomes 00 61.
std::string utf16be(std::u16string_view s) {
  std::string out;
  for (char16_t u : s) {
    out += static_cast<char>(u >> 8);
    out += static_cast<char>(u & 0xFF);
  }
  return out;
}

TEST(BuildContentValue, FindsWhatTheEncodingWrites) {
  struct Case {
    const char* value;
    ContentEncoding e;
    bool case_sensitive;
    bool regex;
    // A std::string and not a C string, because UTF-16 text and the last case contain zero bytes;
    // that case gives its length of 3 for the same reason.
    std::string bytes;
    bool want;
  } cases[] = {
      {"abc", Default, false, false, "xxABCxx", true},
      {"abc", Default, false, false, "xxaBcxx", true},
      {"abc", Default, true, false, "xxaBcxx", false},
      {"ABC", Default, true, false, "xxABCxx", true},
      {"abc", Default, false, false, "ab c", false},
      {"a.c", Default, false, false, "abc", false},  // "." is literal
      {"a.c", Default, false, false, "a.c", true},
      {"a*", Default, false, false, "aaa", false},
      {"(", Default, false, false, "x(y", true},
      {"straße", Default, false, false, "STRASSE", false},  // one character never becomes two
      {"straße", Default, false, false, "STRAßE", true},
      {"é", Default, false, false, "CAF\xC3\x89", true},
      {"ab", Utf16Le, false, false, utf16le(u"xAby"), true},
      {"ab", Utf16Le, false, false, "ab", false},
      {"ab", Utf16Be, false, false, utf16be(u"xaBy"), true},
      {"ab", Utf16Be, false, false, utf16le(u"ab"), false},
      {"😀", Utf16Le, false, false, utf16le(u"a😀b"), true},
      {"é", SingleByte, false, false, "caf\xE9", true},
      {"é", SingleByte, false, false, "CAF\xC9", true},
      {"é", SingleByte, false, false, "caf\xC3\xA9", false},
      {"foo.*bar", Default, false, true, "FOO and BAR", true},
      {"foo.*bar", Default, true, true, "FOO and BAR", false},
      {"^b", Default, false, true, "ab", false},
      {"foo.*bar", Utf16Le, false, true, utf16le(u"foo and bar"), false},  // the switch counts for UTF-8 only
      {"foo.*bar", Utf16Le, false, true, utf16le(u"foo.*bar"), true},
      {"é+", Default, false, true, "\xC3\x89\xC3\xA9", true},  // an expression sees UTF-8 characters
      {"x", Default, false, false, std::string("\0\xFFx", 3), true},
  };
  for (const auto& c : cases) {
    ContentValue v = build_content_value(c.value, c.e, c.case_sensitive, c.regex);
    // Ends the test before the pattern of a value that did not compile could be used.
    ASSERT_EQ(v.kind, ContentValueKind::Pattern) << c.value;
    EXPECT_EQ(v.pattern.found_in(c.bytes), c.want) << c.value << " in " << c.bytes;
  }
}

// Regression: RE2 in Latin-1 mode lost every match of an alternation whose
// variants began with the same byte above 0x7F (é and É in UTF-8 both start
// with C3; fullwidth Ａ and ａ in UTF-16BE both start with FF).
TEST(BuildContentValue, VariantsSharingALeadingHighByteStillMatch) {
  // Each value is searched in another letter case or in its own, so every variant behind the
  // shared byte has to be reachable. Ａ is FF 21 and ａ is FF 41 in UTF-16BE; the three forms of ǅ
  // are C7 84, C7 85 and C7 86 in UTF-8.
  struct Case {
    const char* value;
    ContentEncoding e;
    std::string bytes;
  } cases[] = {
      {"é", Default, "caf\xC3\xA9"},
      {"é", Default, "CAF\xC3\x89"},
      {"ä", Default, "\xC3\x84"},
      {"д", Default, "\xD0\x94"},
      {"Ａ", Utf16Be, utf16be(u"xａy")},
      {"ａ", Utf16Be, utf16be(u"xＡy")},
      {"ǅ", Default, "\xC7\x86"},  // title-case dz: three variants, one leading byte
      {"ǅ", Default, "\xC7\x84"},
  };
  for (const auto& c : cases) {
    ContentValue v = build_content_value(c.value, c.e, false, false);
    ASSERT_EQ(v.kind, ContentValueKind::Pattern) << c.value;
    EXPECT_TRUE(v.pattern.found_in(c.bytes)) << c.value << " as " << v.pattern.re->pattern();
  }
}

TEST(BuildContentValue, EmptyAndInvalidValues) {
  // An empty value matches everything and does not count as an error, with or without the
  // expression switch.
  EXPECT_EQ(build_content_value("", Default, false, false).kind, ContentValueKind::MatchAll);
  EXPECT_EQ(build_content_value("", Default, false, true).kind, ContentValueKind::MatchAll);
  // The euro sign has no single-byte form, so no pattern can be built, although the value itself
  // is not empty.
  EXPECT_EQ(build_content_value("€", SingleByte, false, false).kind, ContentValueKind::Invalid);
  // Read as an expression, the open group does not compile.
  EXPECT_EQ(build_content_value("(", Default, false, true).kind, ContentValueKind::Invalid);
  // Without the switch for UTF-8, or with it for other encodings, "(" is literal.
  EXPECT_EQ(build_content_value("(", Utf16Le, false, true).kind, ContentValueKind::Pattern);
  EXPECT_EQ(build_content_value("(", Default, false, false).kind, ContentValueKind::Pattern);
}

TEST(BuildContentValue, LongestMatchIsKnownForLiteralValuesOnly) {
  EXPECT_EQ(build_content_value("abc", Default, false, false).pattern.max_match_bytes, 3u);
  // One byte for a and two for é, where É takes two as well: 1 + 2 = 3.
  EXPECT_EQ(build_content_value("aé", Default, false, false).pattern.max_match_bytes, 3u);
  EXPECT_EQ(build_content_value("ab", Utf16Le, false, false).pattern.max_match_bytes, 4u);
  // For an expression 0 means that the length is not known, not that matches are empty.
  EXPECT_EQ(build_content_value("a.*b", Default, false, true).pattern.max_match_bytes, 0u);  // unknown
}

}  // namespace
}  // namespace nv
