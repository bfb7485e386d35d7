/*
 * Checks how function words such as size:, dm:, len:, ext:, parent: and content: turn into query
 * terms. Texts are compiled with no filter and no folding, and the printed tree is compared with
 * an expected string. The results depend on two pieces of process state, the time zone for dates
 * and the thread's search slot for content terms, so the fixture pins both before a test and
 * resets them afterwards. The last two tests call the extension list helpers directly and need no
 * fixture.
 */
#include "core/query/query_functions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "core/query/query_compile.h"
#include "core/query/search_generation.h"

namespace nv {
namespace {

// Compiles under UTC with a known search generation, then puts both back.
class QueryFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    had_tz_ = tz != nullptr;
    // Copied into a string because the setenv() below may invalidate the pointer that getenv()
    // returned.
    if (had_tz_) old_tz_ = tz;
    setenv("TZ", "UTC0", 1);
    tzset();
    // This number comes back as the first value in the expected Content(7 ...) terms.
    search_tls_slot() = 7;
  }
  void TearDown() override {
    search_tls_slot() = 0;
    if (had_tz_)
      setenv("TZ", old_tz_.c_str(), 1);
    else
      unsetenv("TZ");
    // The C library keeps the zone it last read, so TZ has to be read again after it was put back.
    tzset();
  }

  static std::string compiled(const std::string& text, MatchOptions options = {}) {
    return describe_query(compile_query(text, 0, options, false));
  }

 private:
  bool had_tz_ = false;
  std::string old_tz_;
};

constexpr const char* kAudio =
    "ExtensionSet(aac;aif;aiff;alac;ape;flac;m4a;mid;midi;mka;mp3;oga;ogg;opus;wav;wma)";

// Ranges include their start and exclude their end. "size:1mb-2mb" thus ends at 2 * 1048576 + 1 =
// 2097153, to let exactly 2 MB in. "dm:2024" runs from 1704067200 for 366 days of 86400 seconds to
// 1735689600, the first second of 2025; "dm:>2024" starts at that end, while "dm:<2024" stops at
// the start.
TEST_F(QueryFunctionsTest, FunctionWordsBecomeTerms) {
  // Content text becomes a byte pattern. For "a" without case it is a class of 0x41 and 0x61;
  // UTF-16 adds a zero byte after it, the big-endian form before it. Plain text is escaped byte by
  // byte, so the dot in "a.*" is \x2e, whereas the regex switch passes "foo.*bar" through as
  // written.
  struct Case {
    std::string in;
    std::string want;
  } cases[] = {
      {"size:1mb", "Size(InRange 1048576 1048577)"},
      {"SIZE:>1mb", "Size(Greater 1048576)"},
      {"size:>=1k", "Size(AtLeast 1024)"},
      {"size:<=10", "Size(AtMost 10)"},
      {"size:1mb-2mb", "Size(InRange 1048576 2097153)"},
      {"size:=10", "Size(InRange 10 11)"},
      {"size:TINY", "Size(InRange 1 10241)"},
      {"size:gigantic", "Size(Greater 134217728)"},
      {"\"size: 1 KB\"", "Substring(size: 1 kb)"},
      {"size:\" 1 KB\"", "Size(InRange 1024 1025)"},  // quotes behind a key only keep the blank
      {"size:", "Invalid"},
      {"size:abc", "Invalid"},
      {"regex:size:>10", "Size(Greater 10)"},  // functions ignore the regex switch
      {"file:size:5", "Size(InRange 5 6){files}"},
      {"dm:2024", "DateModified(InRange 1704067200 1735689600)"},
      {"datemodified:2024", "DateModified(InRange 1704067200 1735689600)"},
      {"DM:>=2024", "DateModified(AtLeast 1704067200)"},
      {"dm:>2024", "DateModified(AtLeast 1735689600)"},
      {"dm:<=2024", "DateModified(Less 1735689600)"},
      {"dm:<2024", "DateModified(Less 1704067200)"},
      {"dm:2024-05", "DateModified(InRange 1714521600 1717200000)"},
      {"dm:05/2024", "DateModified(InRange 1714521600 1717200000)"},
      {"dm:2024/05/15", "DateModified(InRange 1715731200 1715817600)"},
      {"dm:15.05.2024", "DateModified(InRange 1715731200 1715817600)"},
      {"dm:2023..2024", "DateModified(InRange 1672531200 1735689600)"},
      {"dm:1600", "Invalid"},
      {"dm:2024-13", "Invalid"},
      {"dm:", "Invalid"},
      {"len:5", "NameLength(InRange 5 6)"},
      {"len:", "NameLength(InRange 1 2147483648)"},
      {"len:3-5", "NameLength(InRange 3 6)"},
      {"len:3..5", "NameLength(InRange 3 6)"},
      {"len:>=3", "NameLength(InRange 3 2147483648)"},
      {"len:>>", "NameLength(InRange 1 2147483648)"},  // ">" then a count of 0
      {"len:abc", "NameLength(InRange 0 1)"},
      {"path:len:10", "NameLength(InRange 10 11){path}"},
      {"ext:.JPG;png", "ExtensionSet(jpg;png)"},
      {"ext:", "ExtensionSet()"},
      {"audio:", kAudio},
      {"AUDIO:", kAudio},
      {"audio:beatles", std::string("And(") + kAudio + ", Substring(beatles))"},
      {"regex:audio:^a", std::string("And(") + kAudio + ", Regex(^a))"},
      {"folder:audio:", std::string(kAudio) + "{folders}"},
      {"parent:/home/user/", "Parent(/home/user)"},
      {"PARENT:/Home/User", "Parent(/home/user)"},
      {"infolder:/", "Parent(/)"},
      {"parent:", "Parent()"},
      {"case:parent:/Home", "Parent(/home){case}"},
      {"startwith:Foo", "StartsWith(foo)"},
      {"case:startwith:Foo", "StartsWith(Foo){case}"},
      {"endwith:.TXT", "EndsWith(.txt)"},
      {"path:endwith:/Docs", "EndsWith(/docs){path}"},
      {"content:ab", "Content(7 (?:[\\x41\\x61])(?:[\\x42\\x62]))"},
      {"CONTENT:ab", "Content(7 (?:[\\x41\\x61])(?:[\\x42\\x62]))"},
      {"case:content:AB", "Content(7 (?:\\x41)(?:\\x42)){case}"},
      {"utf8content:a", "Content(7 (?:[\\x41\\x61]))"},
      {"utf16content:a", "Content(7 (?:[\\x41\\x61]\\x00))"},
      {"contentw:a", "Content(7 (?:[\\x41\\x61]\\x00))"},
      {"unicodecontent:a", "Content(7 (?:[\\x41\\x61]\\x00))"},
      {"utf16becontent:a", "Content(7 (?:\\x00(?:[\\x41\\x61])))"},
      {"ansicontent:é", "Content(7 (?:[\\xc9\\xe9]))"},
      {"contenta:é", "Content(7 (?:[\\xc9\\xe9]))"},
      {"ansicontent:€", "Invalid"},
      {"content:", "EmptyText"},
      {"file:content:", "EmptyText{files}"},
      {"content:a.*", "Content(7 (?:[\\x41\\x61])(?:\\x2e)(?:\\x2a))"},
      {"regex:content:foo.*bar", "Content(7 foo.*bar)"},
      {"regex:content:(", "Invalid"},
      {"regex:utf16content:a.", "Content(7 (?:[\\x41\\x61]\\x00)(?:\\x2e\\x00))"},
      {"content:x a", "And(Substring(a), Content(7 (?:[\\x58\\x78])))"},
      {"xyz:1", "Substring(xyz:1)"},
      {"\"size:10\"", "Substring(size:10)"},
      {"sizes:10", "Substring(sizes:10)"},
  };
  // Some cases rest on order: "content:x a" prints the name term first although it was typed last,
  // and a type word with text behind it, such as "audio:beatles", becomes an And of the extension
  // list and that text.
  for (const auto& c : cases) EXPECT_EQ(compiled(c.in), c.want) << c.in;
}

TEST_F(QueryFunctionsTest, MatchToggleSwitchesReachFunctions) {
  MatchOptions with_case{.case_sensitive = 1};
  EXPECT_EQ(compiled("startwith:Foo", with_case), "StartsWith(Foo){case}");
  EXPECT_EQ(compiled("parent:/Foo", with_case), "Parent(/foo){case}");  // always lower-cased
  MatchOptions with_regex{.regex = 1};
  // The option acts like a regex: prefix in the text: "a+" stays a pattern instead of being
  // escaped.
  EXPECT_EQ(compiled("content:a+", with_regex), "Content(7 a+)");
  EXPECT_EQ(compiled("size:1", with_regex), "Size(InRange 1 2)");
}

// The slot is read while the query is compiled, so the same text gives a different term as soon as
// the thread's slot changes.
TEST_F(QueryFunctionsTest, ContentTermsRecordTheSlotOfTheCompilingThread) {
  search_tls_slot() = 42;
  EXPECT_EQ(compiled("content:a"), "Content(42 (?:[\\x41\\x61]))");
  search_tls_slot() = 0;  // as on the GUI thread
  EXPECT_EQ(compiled("content:a"), "Content(0 (?:[\\x41\\x61]))");
}

// Regression: years at the end of the 32-bit range once overflowed while the
// end of a date range was computed.
TEST_F(QueryFunctionsTest, HugeYearsNeitherCrashNorWrap) {
  // The first three may be rejected or give a date term, as long as no bound is negative. The last
  // is one above the largest signed 32-bit number and must be rejected, which is checked again
  // below.
  for (const char* in : {"dm:2147483647-12", "dm:31.12.2147483647", "dm:>2147483647", "dm:2147483648"}) {
    std::string d = compiled(in);
    EXPECT_TRUE(d == "Invalid" || d.starts_with("DateModified(")) << in << ": " << d;
    // A printed date term has no other use for "-", so finding one means a negative bound.
    EXPECT_EQ(d.find("-"), std::string::npos) << in << ": " << d;  // no negative, wrapped bound
  }
  EXPECT_EQ(compiled("dm:2147483648"), "Invalid");  // no 32-bit year
}

// Leading dots and blanks are stripped from a piece, but inner dots stay: "..tar.gz" gives
// "tar.gz". Pieces with nothing left are dropped, while order and duplicates are kept.
TEST(ParseExtensionList, SplitsTrimsAndLowerCases) {
  using V = std::vector<std::string>;
  struct Case {
    const char* in;
    V want;
  } cases[] = {
      {".JPG;png", {"jpg", "png"}},
      {"jpg; png", {"jpg", "png"}},
      {"..tar.gz", {"tar.gz"}},
      {";;", {}},
      {"", {}},
      {" . ;.", {}},
      {"ÄÖ", {"äö"}},
      {"a;a", {"a", "a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_extension_list(c.in), c.want) << c.in;
}

// A word without a list gives a result that tests as false, so only known words may be
// dereferenced as done here.
TEST(TypeWordExtensions, BuiltInLists) {
  auto audio = parse_extension_list(*type_word_extensions("audio"));
  EXPECT_EQ(audio.size(), 16u);
  EXPECT_EQ(audio.front(), "aac");
  EXPECT_EQ(audio.back(), "wma");
  for (const char* w : {"video", "pic", "doc", "exe", "zip"}) EXPECT_TRUE(type_word_extensions(w)) << w;
  EXPECT_EQ(parse_extension_list(*type_word_extensions("exe")), (std::vector<std::string>{
                                                                    "bat", "cmd", "com", "exe", "msi", "ps1", "sh"}));
  EXPECT_FALSE(type_word_extensions("Audio"));  // callers lower-case first
  EXPECT_FALSE(type_word_extensions("ext"));
  EXPECT_FALSE(type_word_extensions(""));
}

}  // namespace
}  // namespace nv
