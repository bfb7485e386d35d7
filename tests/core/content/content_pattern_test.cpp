#include "core/content/content_pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <re2/re2.h>

#include "core/base/unicode.h"
#include "core/content/content_encoding.h"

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
  for (const auto& c : cases) EXPECT_EQ(content_key_encoding(c.key), c.want) << c.key;
}

TEST(EncodeCharForContent, BytesAsEscapes) {
  struct Case {
    char32_t c;
    ContentEncoding e;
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
    std::optional<std::string> want;
    std::size_t longest;
  } cases[] = {
      {"ab", Default, false, "(?:[\\x41\\x61])(?:[\\x42\\x62])", 2},
      {"ab", Default, true, "(?:\\x61)(?:\\x62)", 2},
      {"1", Default, false, "(?:\\x31)", 1},
      {".", Default, false, "(?:\\x2e)", 1},
      // ß: its upper-case mapping SS gives the variant S.
      {"ß", Default, false, "(?:\\x53|\\xc3\\x9f)", 2},
      {"é", Default, false, "(?:\\xc3(?:[\\x89\\xa9]))", 2},
      {"é", Default, true, "(?:\\xc3\\xa9)", 2},
      {"é", SingleByte, false, "(?:[\\xc9\\xe9])", 1},
      {"a", Utf16Le, false, "(?:[\\x41\\x61]\\x00)", 2},
      {"a", Utf16Be, false, "(?:\\x00(?:[\\x41\\x61]))", 2},
      {"€", SingleByte, false, std::nullopt, 0},
      {"a€", SingleByte, false, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    std::size_t longest = 0;
    EXPECT_EQ(literal_content_pattern(c.value, c.e, c.case_sensitive, &longest), c.want) << c.value;
    if (c.want) {
      EXPECT_EQ(longest, c.longest) << c.value;
    }
  }
}

std::string utf16le(std::u16string_view s) {
  std::string out;
  for (char16_t u : s) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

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
    ASSERT_EQ(v.kind, ContentValueKind::Pattern) << c.value;
    EXPECT_EQ(v.pattern.found_in(c.bytes), c.want) << c.value << " in " << c.bytes;
  }
}

// Regression: RE2 in Latin-1 mode lost every match of an alternation whose
// variants began with the same byte above 0x7F (é and É in UTF-8 both start
// with C3; fullwidth Ａ and ａ in UTF-16BE both start with FF).
TEST(BuildContentValue, VariantsSharingALeadingHighByteStillMatch) {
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

// The raw bytes of an escaped form "\\xNN\\xNN...".
std::string unescape(const std::string& escaped) {
  std::string out;
  for (size_t i = 0; i + 4 <= escaped.size(); i += 4)
    out += static_cast<char>(std::stoi(escaped.substr(i + 2, 2), nullptr, 16));
  return out;
}

// Per character of `value`, the byte forms of its case variants, straight from
// the definition: c, the characters of its lower-case and upper-case mappings.
std::vector<std::vector<std::string>> variant_bytes(std::string_view value, ContentEncoding e) {
  std::vector<std::vector<std::string>> out;
  for (size_t pos = 0; pos < value.size();) {
    size_t begin = pos;
    decode_utf8(value, pos);
    std::string one(value.substr(begin, pos - begin));
    std::string all = one + to_lower(one) + to_upper(one);
    std::vector<std::string> forms;
    for (size_t q = 0; q < all.size();) {
      auto f = encode_char_for_content(decode_utf8(all, q), e);
      if (f) forms.push_back(unescape(*f));
    }
    out.push_back(forms);
  }
  return out;
}

// Whether some start in `text` begins a run of one variant per character.
bool brute_force_find(const std::string& text, const std::vector<std::vector<std::string>>& chars) {
  for (size_t start = 0; start <= text.size(); ++start) {
    std::vector<size_t> ends{start};
    for (const auto& forms : chars) {
      std::vector<size_t> next;
      for (size_t at : ends)
        for (const auto& f : forms)
          if (text.compare(at, f.size(), f) == 0) next.push_back(at + f.size());
      ends = std::move(next);
    }
    if (!ends.empty()) return true;
  }
  return false;
}

// A small seeded generator: next(n) is in [0, n).
struct XorShift {
  std::uint64_t state;
  std::uint64_t operator()(std::uint64_t n) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state % n;
  }
};

// The compiled pattern groups variants by shared bytes and byte classes for
// speed; it must find exactly what the plain alternation of the variants finds.
TEST(BuildContentValue, FindsWhatThePlainAlternationFinds) {
  struct Case {
    const char* value;
    ContentEncoding e;
  } cases[] = {
      {"needle", Default}, {"straße", Default}, {"Ǆé", Default},   {"ΣΑΣ", Default},  {"İi", Default},
      {"köln", Utf16Le},   {"köln", Utf16Be},   {"Ａa", Utf16Be},  {"😀x", Utf16Le},  {"café", SingleByte},
      {"µÿ", SingleByte},  {"ǅ", Default},       {"ﬀ", Default},     {"ŉ", Utf16Le},
  };
  XorShift next{12345};
  for (const auto& c : cases) {
    ContentValue v = build_content_value(c.value, c.e, false, false);
    ASSERT_EQ(v.kind, ContentValueKind::Pattern) << c.value;
    auto chars = variant_bytes(c.value, c.e);
    // Texts made of variant forms, their pieces and noise bytes.
    std::vector<std::string> pieces;
    for (const auto& forms : chars)
      for (const auto& f : forms) {
        pieces.push_back(f);
        pieces.push_back(f.substr(0, 1));
        pieces.push_back(f.substr(f.size() - 1));
      }
    for (int k = 0; k < 8; ++k) pieces.push_back(std::string(1, static_cast<char>(next(256))));
    int positives = 0;
    for (int round = 0; round < 400; ++round) {
      std::string text;
      size_t n = next(3 * chars.size() + 2);
      for (size_t k = 0; k < n; ++k) {
        text += pieces[next(pieces.size())];
        if (k == n / 2 && round % 2 == 0) {  // half the texts hold a whole run, some of it cut short
          size_t upto = round % 4 == 0 ? chars.size() : next(chars.size() + 1);
          for (size_t ch = 0; ch < upto; ++ch) text += chars[ch][next(chars[ch].size())];
        }
      }
      positives += brute_force_find(text, chars) ? 1 : 0;
      EXPECT_EQ(v.pattern.found_in(text), brute_force_find(text, chars))
          << c.value << " pattern " << v.pattern.re->pattern() << " text bytes " << text.size();
    }
    EXPECT_GE(positives, 100) << c.value;  // both answers are well represented
    EXPECT_LE(positives, 300) << c.value;
  }
}

// Literal values are searched by the byte-class scan (16 starts at a time,
// then one by one to the end) instead of the expression; both must agree, with
// the literal at every offset of texts of every length around the vector width.
TEST(BuildContentValue, ByteClassLiteralFindsWhatTheExpressionFinds) {
  struct Case {
    const char* value;
    ContentEncoding e;
    bool case_sensitive;
    bool has_literal;  // false: variants of different lengths, the expression only
  } cases[] = {
      {"needle", Default, false, true},   {"kasan_poison_slab", Default, false, true},
      {"x", Default, false, true},        {"Needle", Default, true, true},
      {"é", Default, false, true},        {"köln", Utf16Le, false, true},
      {"ab", Utf16Be, false, true},       {"café", SingleByte, false, true},
      {"a_1", Default, false, true},      {"straße", Default, false, false},
      {"İi", Default, false, false},
  };
  XorShift next{777};
  for (const auto& c : cases) {
    ContentValue v = build_content_value(c.value, c.e, c.case_sensitive, false);
    ASSERT_EQ(v.kind, ContentValueKind::Pattern) << c.value;
    EXPECT_EQ(v.pattern.literal != nullptr, c.has_literal) << c.value;
    ContentPattern expression = v.pattern;
    expression.literal = nullptr;
    auto chars = variant_bytes(c.value, c.e);
    if (c.case_sensitive)
      for (auto& forms : chars) forms.resize(1);  // the character itself comes first
    // Noise: pieces of the forms (near misses) and bytes that are no form.
    std::vector<std::string> noise{"-", " ", "\n", std::string(1, '\0')};
    for (const auto& forms : chars)
      for (const auto& f : forms) noise.push_back(f.substr(0, 1));
    for (std::size_t length = 0; length < 70; ++length) {
      std::string text;
      while (text.size() < length) text += noise[next(noise.size())];
      text.resize(length);
      EXPECT_EQ(v.pattern.found_in(text), expression.found_in(text)) << c.value << " in noise of " << length;
      for (std::size_t at = 0; at <= length; ++at) {
        std::string run;
        for (const auto& forms : chars) run += forms[next(forms.size())];
        const std::string planted = text.substr(0, at) + run + text.substr(at);
        EXPECT_TRUE(v.pattern.found_in(planted)) << c.value << " at " << at << " of " << planted.size();
        EXPECT_TRUE(expression.found_in(planted)) << c.value << " at " << at;
        // The same run cut short by its last byte is found by neither (unless
        // the noise completes it, which both then see).
        const std::string cut = text.substr(0, at) + run.substr(0, run.size() - 1);
        EXPECT_EQ(v.pattern.found_in(cut), expression.found_in(cut)) << c.value << " cut at " << at;
      }
    }
  }
}

TEST(BuildContentValue, EmptyAndInvalidValues) {
  EXPECT_EQ(build_content_value("", Default, false, false).kind, ContentValueKind::MatchAll);
  EXPECT_EQ(build_content_value("", Default, false, true).kind, ContentValueKind::MatchAll);
  EXPECT_EQ(build_content_value("€", SingleByte, false, false).kind, ContentValueKind::Invalid);
  EXPECT_EQ(build_content_value("(", Default, false, true).kind, ContentValueKind::Invalid);
  // Without the switch for UTF-8, or with it for other encodings, "(" is literal.
  EXPECT_EQ(build_content_value("(", Utf16Le, false, true).kind, ContentValueKind::Pattern);
  EXPECT_EQ(build_content_value("(", Default, false, false).kind, ContentValueKind::Pattern);
}

TEST(BuildContentValue, LongestMatchIsKnownForLiteralValuesOnly) {
  EXPECT_EQ(build_content_value("abc", Default, false, false).pattern.max_match_bytes, 3u);
  EXPECT_EQ(build_content_value("aé", Default, false, false).pattern.max_match_bytes, 3u);
  EXPECT_EQ(build_content_value("ab", Utf16Le, false, false).pattern.max_match_bytes, 4u);
  EXPECT_EQ(build_content_value("a.*b", Default, false, true).pattern.max_match_bytes, 0u);  // unknown
}

}  // namespace
}  // namespace nv
