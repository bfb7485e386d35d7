#include "core/base/text.h"

#include <gtest/gtest.h>

#include <string>

namespace nv {
namespace {

std::string utf8_of(std::u32string_view pattern) {
  std::string out;
  for (char32_t c : pattern) out += c < 0x80 ? std::string(1, static_cast<char>(c)) : "U+" + std::to_string(c);
  return out;
}

// The query's wildcard terms and the exclusion rules' wildcards share this
// test; the cases of both are here.
TEST(WildcardMatch, Table) {
  struct Case {
    const char32_t* pattern;
    const char* text;
    bool want;
  } cases[] = {
      {U"*.txt", "a.txt", true},
      {U"*.txt", ".txt", true},
      {U"*.txt", "a.txt.bak", false},
      {U"a?c", "abc", true},
      {U"a?c", "ac", false},
      {U"ab*", "ab", true},
      {U"ab*", "abc", true},
      {U"ab*", "a", false},
      {U"a*", "a", true},
      {U"*a", "ba", true},
      {U"*", "", true},
      {U"", "", true},
      {U"", "a", false},
      {U"?", "", false},
      {U"notes", "notes", true},
      {U"notes", "notes.txt", false},
      {U"a*b*c", "a_b_c", true},
      {U"a*b*c", "a_c_b", false},
      {U"*a*b*c*", "xxaxxbxxcxx", true},
      {U"*a*b*c*", "xxcxxbxxaxx", false},
      {U"a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {U"*aab", "aaaab", true},
      {U"*x*", "aaaxbbb", true},
      {U"**", "anything", true},
      {U"**", "x", true},
      {U"*?", "", false},
      {U"*?", "x", true},
      {U"*.pdf", "\xE2.pdf", true},  // an ill-formed byte before the literal tail
      {U"*.pdf", ".pdf", true},
      {U"*.pdf", "pdf", false},
      {U"*pdf", "", false},
      {U"*?df", "x.pdf", true},
      {U"x*y*z", "xzzyz", true},
      {U"*\\*", "a\\b", true},
      // "*" runs over "/": path rules match whole normalised paths.
      {U"*/cache", "/a/b/cache", true},
      // "*" is a legal character of a Linux name; a "*" of the pattern still
      // stands for any run, also where the name has a "*" at that place.
      {U"*.txt", "*x.txt", true},
      {U"*.tmp", "*x.tmp", true},
      {U"*a", "*ba", true},
      {U"a*c", "a*bc", true},
      {U"*", "*", true},
      {U"*x", "**x", true},
      {U"*.txt", "*x.pdf", false},
      {U"/*/cache", "/*old/cache", true},
      // "?" is one character, not one byte.
      {U"a?c", "a\xC3\xA9" "c", true},
      {U"?", "\xF0\x9F\x98\x80", true},
      {U"??", "\xF0\x9F\x98\x80", false},
      {U"*\u00e9", "caf\xC3\xA9", true},
      {U"\u00e9?", "\xC3\xA9\xC3\xA9", true},
      {U"\u0627*", "\xD8\xA7\xD8\xA8", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(wildcard_match(c.pattern, c.text), c.want) << utf8_of(c.pattern) << " / " << c.text;
}

TEST(TrimWhiteSpace, Table) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {" \t a b \r\n", "a b"},
      {"\xC2\xA0/home/u\xC2\xA0", "/home/u"},          // no-break spaces pasted around a folder
      {"\xE3\x80\x80x\xE2\x80\x83", "x"},               // ideographic space, em space
      {"\xE2\x80\x8B" "x", "\xE2\x80\x8B" "x"},         // a zero-width space is no white space
      {"x \x80", "x \x80"},                             // a stray byte ends the trim
      {"\xE2\x80\x80\x80", "\x80"},                         // the en quad goes, the stray byte stays
      {"a\xE2\x80\x80\x80", "a\xE2\x80\x80\x80"},
      {" \xC2", "\xC2"},                                // a cut-off character is no space
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.in), c.want) << c.in;
}

TEST(IequalsAscii, Table) {
  struct Case {
    const char* a;
    const char* b;
    bool want;
  } cases[] = {
      {"", "", true},
      {"sda", "SDA", true},
      {"/Mnt/Disk", "/mnt/disk", true},
      {"ab", "abc", false},
      {"\xC3\x89", "\xC3\xA9", false},  // É and é: only ASCII letters fold
      {"[", "{", false},                // 0x5B and 0x7B differ by the case bit but are no letters
      {"@", "`", false},
  };
  for (const auto& c : cases) EXPECT_EQ(iequals_ascii(c.a, c.b), c.want) << c.a << " / " << c.b;
}

TEST(AsciiCaseAffixes, Table) {
  struct Case {
    const char* s;
    const char* affix;
    bool starts;
    bool ends;
  } cases[] = {
      {"REGEX:a.*", "regex:", true, false},       // rule texts
      {"Case:foo", "case:", true, false},         // query modifiers
      {"x.TAR.GZ", ".tar.gz", false, true},       // compressed-file kinds
      {"a.Zip", ".zip", false, true},
      {"zip", ".zip", false, false},              // shorter than the affix
      {"", "", true, true},
      {"abc", "", true, true},
      {"\xC3\x89.zip", ".zip", false, true},
      {"\xC3\x89", "\xC3\xA9", false, false}, // only ASCII letters fold
  };
  for (const auto& c : cases) {
    EXPECT_EQ(starts_with_ascii_ci(c.s, c.affix), c.starts) << c.s << " / " << c.affix;
    EXPECT_EQ(ends_with_ascii_ci(c.s, c.affix), c.ends) << c.s << " / " << c.affix;
  }
}

TEST(ToAsciiLower, OnlyAsciiLettersChange) {
  EXPECT_EQ(to_ascii_lower("NFS4 Fuse.SSHFS"), "nfs4 fuse.sshfs");
  EXPECT_EQ(to_ascii_lower("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89");  // ÉTÉ keeps its É
  EXPECT_EQ(to_ascii_lower("@[`{"), "@[`{");
  EXPECT_EQ(to_ascii_lower(""), "");
}

TEST(IsAsciiSpace, MatchesTheCLocale) {
  for (int c = 0; c < 256; ++c) {
    const bool c_locale = c == ' ' || (c >= '\t' && c <= '\r');
    EXPECT_EQ(is_ascii_space(static_cast<char>(c)), c_locale) << c;
  }
}

TEST(IsAscii, Table) {
  EXPECT_TRUE(is_ascii(""));
  EXPECT_TRUE(is_ascii("plain name.txt"));
  EXPECT_TRUE(is_ascii(std::string_view("a\0\x7F", 3)));
  EXPECT_FALSE(is_ascii("caf\xC3\xA9"));
  EXPECT_FALSE(is_ascii("\x80"));
}

TEST(ReplaceAll, Table) {
  struct Case {
    const char* text;
    const char* from;
    const char* to;
    const char* want;
  } cases[] = {
      {"/mnt/my\\040disk", "\\040", " ", "/mnt/my disk"},             // mount table escapes
      {"{home}/.cache", "{home}", "/home/u", "/home/u/.cache"},            // preset placeholders
      {"{home}{home}", "{home}", "/h", "/h/h"},
      {"aaa", "aa", "b", "ba"},                                           // left to right, no overlap
      {"abc", "b", "bb", "abbc"},                                         // replacements not searched again
      {"abc", "x", "y", "abc"},
      {"", "a", "b", ""},
      {"abc", "", "x", "abc"},                                            // an empty pattern replaces nothing
  };
  for (const auto& c : cases) EXPECT_EQ(replace_all(c.text, c.from, c.to), c.want) << c.text << " / " << c.from;
}

TEST(JoinLower, Table) {
  EXPECT_EQ(join_lower({}), "");
  EXPECT_EQ(join_lower({""}), "");
  EXPECT_EQ(join_lower({"", ""}), "|");
  EXPECT_EQ(join_lower({"/Home/U", "/MNT"}), "/home/u|/mnt");
  EXPECT_EQ(join_lower({"\xC3\x84rger", "\xCE\xA3"}), "\xC3\xA4rger|\xCF\x83");  // Ärger, Σ
}

}  // namespace
}  // namespace nv
