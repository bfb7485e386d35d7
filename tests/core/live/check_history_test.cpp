// The check history: the due rule at its boundaries, recording a check, and
// index.checks read strictly (damage gives an empty history) and written with
// its fields escaped.
#include "core/live/check_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>

#include "support/temp_dir.h"

namespace nv {
namespace {

// Drives the check history from three sides, with fixed times in place of the clock. Table rows
// put hand-made entries through the due rule, then recorded results are read back as entries. The
// file tests parse literal texts, send a history through format and parse, and finally save and
// load it in a temporary folder. Parsing reports damage as no value, which differs from a valid
// but empty history; loading turns a missing file or another key into an empty history.
constexpr std::int64_t kNow = 1'700'000'000;
// The two extremes push "now minus stored time" out of the 64-bit range. Wrapped around, kMin -
// kMax would come out as 1 and read as one second ago, yet that row must be due.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// A source is due when its last success is at least 86,400 s old and its last check at least 900 s
// old; a time later than now holds nothing back. In the first row both are 86,399 s old: the check
// alone would allow a new one, but the success still blocks it.
TEST(CheckHistoryDue, Boundaries) {
  struct Case {
    const char* what;
    std::int64_t success, check, now;
    bool due;
  } cases[] = {
      {"complete 86,399 s ago", kNow - 86399, kNow - 86399, kNow, false},
      {"complete 86,400 s ago, checked 899 s ago", kNow - 86400, kNow - 899, kNow, false},
      {"complete 86,400 s ago, checked 900 s ago", kNow - 86400, kNow - 900, kNow, true},
      {"incomplete, checked 899 s ago", 0, kNow - 899, kNow, false},
      {"incomplete, checked 900 s ago", 0, kNow - 900, kNow, true},
      {"complete just now", kNow, kNow, kNow, false},
      {"success in the future counts as never", kNow + 10, 0, kNow, true},
      {"success in the future, checked just now", kNow + 10, kNow, kNow, false},
      {"check in the future is due", 0, kNow + 1, kNow, true},
      {"never checked", 0, 0, kNow, true},
      {"negative check time", 0, -5, kNow, true},
      {"clock before 1970", kNow, kNow, 0, true},
      {"difference overflows", kMax, kMax, kMin, true},
      {"difference overflows the other way", kMin + 1, kMin + 1, kMax, true},
  };
  for (const Case& c : cases) {
    const CheckHistory h{{"/data", CheckTimes{c.success, c.check}}};
    EXPECT_EQ(source_check_due(h, c.now, "/data"), c.due) << c.what;
  }
  // A source with no entry at all is due, just like one whose times are both 0.
  EXPECT_TRUE(source_check_due({}, kNow, "/data"));
}

// Trailing slashes are cut from the key both on recording and on lookup, so "/data//" finds
// "/data". The cut must stop at the last slash of the root, or "/" and "//" would end up as an
// empty key.
TEST(CheckHistoryDue, TrailingSlashesShareOneEntryAndTheRootKeepsItsKey) {
  CheckHistory h;
  const std::vector<std::string> sources{"/data/", "/"};
  record_check_results(h, sources, sources, kNow);
  EXPECT_EQ(h.size(), 2u);
  EXPECT_TRUE(h.contains("/data"));
  EXPECT_TRUE(h.contains("/"));
  EXPECT_FALSE(source_check_due(h, kNow, "/data"));
  EXPECT_FALSE(source_check_due(h, kNow, "/data//"));
  EXPECT_FALSE(source_check_due(h, kNow, "//"));
}

TEST(CheckHistoryRecord, AllSourcesGetTheEndTimeOnlyCompleteOnesTheStart) {
  // What a finished check records: its start for the complete sources, then
  // its end for all.
  CheckHistory h{{"/old", CheckTimes{5, 6}}};
  const std::vector<std::string> all{"/a", "/b", "/old"};
  const std::vector<std::string> complete{"/a"};
  // Both calls overwrite the check time, but only sources in the second list get a new success
  // time. So /a keeps 100 when the second call passes an empty list, and /old keeps its earlier 5
  // because an incomplete check doesn't erase a past success.
  record_check_results(h, all, complete, 100);
  record_check_results(h, all, {}, 160);
  EXPECT_EQ(h["/a"], (CheckTimes{100, 160}));
  EXPECT_EQ(h["/b"], (CheckTimes{0, 160}));
  EXPECT_EQ(h["/old"], (CheckTimes{5, 160}));
}

// Has to match the second line of the literal texts below, since parsing refuses a text written
// for another key.
constexpr std::string_view kKey = "v2|true|0:|1:/data";

// Expected sources are in their stored form: "/b/" in the text becomes "/b", which is also why
// "/a/" replaces "/a" instead of adding a second entry.
TEST(CheckHistoryFile, ValidTexts) {
  struct Case {
    const char* what;
    std::string text;
    CheckHistory want;
  } cases[] = {
      {"two lines", "IFC1\nv2|true|0:|1:/data\n", {}},
      {"no final line end", "IFC1\nv2|true|0:|1:/data", {}},
      {"entries", "IFC1\nv2|true|0:|1:/data\n/a\t10\t20\n/b/\t-3\t+4\n", {{"/a", {10, 20}}, {"/b", {-3, 4}}}},
      {"CRLF line ends", "IFC1\r\nv2|true|0:|1:/data\r\n/a\t1\t2\r\n", {{"/a", {1, 2}}}},
      {"a later line replaces", "IFC1\nv2|true|0:|1:/data\n/a\t1\t2\n/a/\t3\t4\n", {{"/a", {3, 4}}}},
      {"extremes", "IFC1\nv2|true|0:|1:/data\n/a\t-9223372036854775808\t9223372036854775807\n",
       {{"/a", {kMin, kMax}}}},
      {"escaped fields", "IFC1\nv2|true|0:|1:/data\n/x\\ty\\nz\\r\\\\w\t1\t2\n", {{"/x\ty\nz\r\\w", {1, 2}}}},
      {"unknown escape stays as written", "IFC1\nv2|true|0:|1:/data\nC:\\data\t1\t2\n", {{"C:\\data", {1, 2}}}},
  };
  for (const Case& c : cases) {
    auto got = parse_check_history(c.text, kKey);
    // Stops the test here on failure, because the next line reads the value.
    ASSERT_TRUE(got) << c.what;
    EXPECT_EQ(*got, c.want) << c.what;
  }
}

TEST(CheckHistoryFile, DamagedTextsAreIgnoredWhole) {
  // This header is valid by itself, as the "two lines" row above shows, so a row built on it can
  // fail only through its entry lines.
  const std::string head = "IFC1\nv2|true|0:|1:/data\n";
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty file", ""},
      {"magic only", "IFC1\n"},
      {"other magic", "IFC2\nv2|true|0:|1:/data\n"},
      {"other key", "IFC1\nv2|true|0:|1:/other\n/a\t1\t2\n"},
      {"four fields", head + "/a\t1\t2\t3\n"},
      {"two fields", head + "/a\t1\n"},
      {"letter in a number", head + "/a\t1x\t2\n"},
      {"empty line", head + "/a\t1\t2\n\n/b\t1\t2\n"},
      {"sign without digits", head + "/a\t+\t2\n"},
      {"minus without digits", head + "/a\t1\t-\n"},
      {"plus and minus", head + "/a\t+-1\t2\n"},
      {"empty number", head + "/a\t\t2\n"},
      {"blank in a number", head + "/a\t 1\t2\n"},
      {"overflow", head + "/a\t9223372036854775808\t2\n"},
      {"empty source", head + "\t1\t2\n"},
      {"invalid UTF-8", head + "/a\xff\t1\t2\n"},
      {"good line then a bad one", head + "/a\t1\t2\nbroken\n"},
  };
  for (const Case& c : cases) EXPECT_FALSE(parse_check_history(c.text, kKey)) << c.what;
}

TEST(CheckHistoryFile, FieldsWithLineBreaksTabsAndBackslashesSurviveARoundTrip) {
  // The key holds a tab and a backslash too, so the header line has to survive the trip as well as
  // the entries.
  const std::string key = "v2|true|0:|1:/da\tta\\x";
  // The third name holds a real backslash followed by the letter n. Unless the backslash itself is
  // escaped, it would come back as a line break.
  const CheckHistory h{{"/a\nb", {1, 2}}, {"/c\rd\te", {3, 4}}, {"/back\\slash\\n", {5, 6}}, {"/plain", {7, 8}}};
  // The count of 6 is the magic line, the key line and four entries; an unescaped line break in
  // "/a\nb" would make it 7.
  const std::string text = format_check_history(h, key);
  // One line per entry, whatever the names hold.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);
  auto back = parse_check_history(text, key);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, h);
}

TEST(CheckHistoryFile, SavedBesideTheIndexAndLoadedForItsKeyOnly) {
  testing::TempDir dir("nvfind-checks");
  const std::string index = dir / "index.bin";
  EXPECT_TRUE(load_check_history(index, kKey).empty());  // missing file
  const CheckHistory h{{"/a", {1, 2}}};
  ASSERT_TRUE(save_check_history(h, index, kKey));
  // The exact list also shows that no temporary file stays behind, and that saving neither needs
  // nor creates index.bin.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"index.checks"});
  EXPECT_EQ(load_check_history(index, kKey), h);
  EXPECT_TRUE(load_check_history(index, "v2|other").empty());

  // A failed save leaves the older file as it was: a folder (not empty)
  // stands where the temporary goes.
  std::filesystem::create_directories(dir / "index.checks.pending/blocker");
  // The blocking folder has content because a plain remove would delete an empty one and let the
  // save go through. The new history differs from the saved one, so the load below can tell which
  // of them is on disk.
  EXPECT_FALSE(save_check_history({{"/b", {3, 4}}}, index, kKey));
  EXPECT_EQ(load_check_history(index, kKey), h);
}

// Saving doesn't create the parent folder; it reports the failure through its result.
TEST(CheckHistoryFile, SaveIntoAMissingFolderFails) {
  testing::TempDir dir("nvfind-checks");
  EXPECT_FALSE(save_check_history({{"/a", {1, 2}}}, dir / "missing/index.bin", kKey));
}

}  // namespace
}  // namespace nv
