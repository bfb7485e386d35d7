/*
 * Feeds single listing lines to the MLSD and LIST parsers and compares the entry that comes back,
 * or checks that none does. The tables hold the rules: which odd lines still give an entry with a
 * missing time or zero size, and which are dropped. Expected times are UTC seconds, and the LIST
 * parser gets the current time as an argument, so results don't change with the day of the run.
 */
#include "core/remote/ftp_listing.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

// 2024-01-31 23:59:59 UTC
constexpr std::int64_t kJan31 = 1706745599;

struct Want {
  std::string name;
  std::uint64_t size;
  std::int64_t mtime;
  bool is_dir;
  bool is_link;
};

// ASSERT_TRUE leaves only this helper when there is no entry, so the caller's loop still runs its
// remaining cases. The line is added to each message to show which case failed.
void expect_entry(const std::optional<RemoteEntry>& got, const Want& w, const std::string& line) {
  ASSERT_TRUE(got) << line;
  EXPECT_EQ(got->name, w.name) << line;
  EXPECT_EQ(got->size, w.size) << line;
  EXPECT_EQ(got->mtime, w.mtime) << line;
  EXPECT_EQ(got->is_dir, w.is_dir) << line;
  EXPECT_EQ(got->is_link, w.is_link) << line;
}

// The name starts after the first blank, so later semicolons and blanks belong to it. A bad fact
// costs only its own value: a size of 18446744073709551616 is one past the 64-bit maximum and
// becomes 0, while ...615 is kept, and month 13 or 30 February gives a missing time. Folders
// report size 0 whatever their facts say.
TEST(MlsdLine, Entries) {
  struct Case {
    std::string line;
    Want want;
  } cases[] = {
      {"type=file;size=120;modify=20240131235959; report.pdf", {"report.pdf", 120, kJan31, false, false}},
      {"Type=DIR;Modify=20240131235959.123; photos", {"photos", 0, kJan31, true, false}},
      {"type=dir;size=4096;sizd=4096; d", {"d", 0, kMissingTime, true, false}},
      {"type=OS.unix=slink:/target; link", {"link", 0, kMissingTime, false, true}},
      {"type=file;size=-5; a", {"a", 0, kMissingTime, false, false}},
      {"type=file;size=+5; a", {"a", 5, kMissingTime, false, false}},
      {"type=file;size=18446744073709551616; a", {"a", 0, kMissingTime, false, false}},
      {"type=file;size=18446744073709551615; a", {"a", 18446744073709551615ull, kMissingTime, false, false}},
      {"type=file;sizd=7;size=9; later wins", {"later wins", 9, kMissingTime, false, false}},
      {"type=file;modify=2024013123595; short", {"short", 0, kMissingTime, false, false}},
      {"type=file;modify=20241331235959; month13", {"month13", 0, kMissingTime, false, false}},
      {"type=file;modify=20240230120000; feb30", {"feb30", 0, kMissingTime, false, false}},
      {" name with blanks", {"name with blanks", 0, kMissingTime, false, false}},
      {"type=file; semi; colons; in name", {"semi; colons; in name", 0, kMissingTime, false, false}},
      {"noequals;type=file;; x", {"x", 0, kMissingTime, false, false}},
  };
  for (const auto& c : cases) expect_entry(parse_mlsd_line(c.line), c.want, c.line);
}

// Either sign is enough to drop the folder itself or its parent: the type (cdir, pdir) even with a
// full path as the name, or the name "." or ".." even with an ordinary type. A slash in a name, an
// empty name and facts without a closing semicolon are dropped too.
TEST(MlsdLine, LinesThatGiveNothing) {
  for (const char* line : {"type=cdir; .", "type=pdir; ..", "type=dir; .", "type=file; ..", "type=file;size=1 a",
                           "type=file; a/b", "type=file; ", "", "no facts at all", "type=cdir; /home/x"}) {
    EXPECT_FALSE(parse_mlsd_line(line)) << line;
  }
}

TEST(ListLine, UnixAndDosShapes) {
  // "Dec 24 10:00" in 2024 would lie after this moment, so 2023 is expected; "Jan 31 23:59" has
  // passed, so it stays in 2024. In the DOS rows 12:05AM means five past midnight: 1706659200 +
  // 300 = 1706659500.
  const std::int64_t now = 1717200000;  // 2024-06-01
  struct Case {
    std::string line;
    Want want;
  } cases[] = {
      {"drwxr-xr-x 2 user group 4096 Jan 31 2024 docs", {"docs", 0, 1706659200, true, false}},
      {"-rw-r--r--   1 owner  staff   1234 Jan 31  2024 report final.pdf",
       {"report final.pdf", 1234, 1706659200, false, false}},
      {"lrwxrwxrwx 1 u g 7 Jan 31 2024 link -> target", {"link", 7, 1706659200, false, true}},
      // A time instead of the year: this year, or last year when it would lie ahead.
      {"-rw-r--r-- 1 u g 5 Jan 31 23:59 recent", {"recent", 5, 1706745540, false, false}},
      {"-rw-r--r-- 1 u g 5 Dec 24 10:00 xmas", {"xmas", 5, 1703412000, false, false}},
      {"-rwsr-sr-t 1 u g 0 Feb 30 2024 no-such-day", {"no-such-day", 0, kMissingTime, false, false}},
      {"-rw-r--r-- 1 u g 0 Jan 01 1960 old", {"old", 0, kMissingTime, false, false}},
      {"01-31-24  11:59PM       <DIR>          Reports", {"Reports", 0, 1706745540, true, false}},
      {"01-31-24  12:05AM            1,234,567 big file.zip", {"big file.zip", 1234567, 1706659500, false, false}},
      {"01-31-24 11:59 AM 10 spaced", {"spaced", 10, 1706702340, false, false}},
  };
  for (const auto& c : cases) expect_entry(parse_list_line(c.line, now), c.want, c.line);
}

// Covers the "total" header, the "." and ".." entries in both shapes, a slash in the name and an
// unknown kind letter.
TEST(ListLine, LinesThatGiveNothing) {
  for (const char* line : {"total 12", "drwxr-xr-x 2 u g 4096 Jan 31 2024 .", "drwxr-xr-x 2 u g 4096 Jan 31 2024 ..",
                           "-rw-r--r-- 1 u g 1 Jan 31 2024 a/b", "01-31-24  11:59PM  <DIR>  .", "garbage",
                           "", "xrw-r--r-- 1 u g 1 Jan 31 2024 bad-kind"}) {
    EXPECT_FALSE(parse_list_line(line, 1717200000)) << line;
  }
}

TEST(ListLine, BytesThatAreNotUtf8StayInTheName) {
  // A lone 0xE9 is not valid UTF-8. The server knows the file by exactly these bytes, so replacing
  // one would make the name useless for a later download.
  auto e = parse_list_line("-rw-r--r-- 1 u g 1 Jan 31 2024 caf\xe9", 1717200000);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->name, "caf\xe9");
}

}  // namespace
}  // namespace nv
