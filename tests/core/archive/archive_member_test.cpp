/*
 * Checks the small steps behind a listing without any compressed file: splitting and matching
 * member paths, naming the content of a gz file, adding members under a limit and a deadline, and
 * turning DOS and Windows times into Unix seconds. The path and time functions are pure input and
 * output, mostly checked by tables or single calls. Adding members carries state from call to
 * call, so there the order and number of calls matter.
 */
#include "core/archive/archive_member.h"

#include <gtest/gtest.h>

#include "core/archive/dos_time.h"
#include "scoped_tz.h"

namespace nv {
namespace {

using Names = std::vector<std::string>;

// Both slashes separate parts, and ".." is dropped without removing the part before it, so
// a//./b/../c keeps its b. Only parts of exactly one or two dots go: "..." and .hidden are
// ordinary names.
TEST(SplitMemberPath, DropsEmptyDotAndDotDotParts) {
  struct Case {
    const char* in;
    Names want;
  } cases[] = {
      {"a//./b/../c", {"a", "b", "c"}},
      {"a/../../b.txt", {"a", "b.txt"}},
      {"docs/", {"docs"}},
      {"win\\path\\f.txt", {"win", "path", "f.txt"}},
      {"/abs/x", {"abs", "x"}},
      {"..", {}},
      {"./", {}},
      {"", {}},
      {"...", {"..."}},
      {".hidden", {".hidden"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_member_path(c.in), c.want) << c.in;
}

// Matching compares the cleaned parts one by one, with regard to case and over the whole path, so
// neither a longer path nor a leading part of the wanted one matches.
TEST(SplitMemberPath, LastNameAndMatching) {
  EXPECT_EQ(member_file_name("dir/notes.txt"), "notes.txt");
  EXPECT_EQ(member_file_name("dir/../"), "dir");
  EXPECT_EQ(member_file_name("/./"), std::nullopt);

  const Names wanted = {"docs", "a.txt"};
  EXPECT_TRUE(member_path_matches("docs/a.txt", wanted));
  EXPECT_TRUE(member_path_matches("./docs//a.txt", wanted));
  EXPECT_TRUE(member_path_matches("docs\\a.txt", wanted));
  EXPECT_FALSE(member_path_matches("docs/a.txt/b", wanted));
  EXPECT_FALSE(member_path_matches("docs", wanted));
  EXPECT_FALSE(member_path_matches("Docs/a.txt", wanted));
  EXPECT_FALSE(member_path_matches("x/docs/a.txt", wanted));
  EXPECT_TRUE(member_path_matches("..", Names{})) << "nothing wanted, nothing named";
}

TEST(GzMemberName, DropsTheGzSuffixInAnyCase) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"Report.GZ", "Report"}, {"a.tar.gz", "a.tar"}, {"x.gz", "x"}, {".gz", ""}, {"plain", "plain"},
      {"x.gzip", "x.gzip"},    {"x.Gz", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(gz_member_name(c.in), c.want) << c.in;
}

// Two members fill the limit exactly, and that is not yet truncation; only a further member that
// would have been added sets the flag. A path with no parts left, as "./..", takes no place.
TEST(AddArchiveMember, LimitSetsTruncatedAndStops) {
  ListingState state(Deadline{}, 2);
  EXPECT_EQ(add_archive_member(state, "a", false, 5, 1), MemberSinkAnswer::go_on);
  EXPECT_EQ(add_archive_member(state, "./..", false, 5, 1), MemberSinkAnswer::go_on);  // nothing to add
  EXPECT_EQ(add_archive_member(state, "d/", true, 99, 2), MemberSinkAnswer::go_on);
  EXPECT_FALSE(state.listing.truncated);
  EXPECT_EQ(add_archive_member(state, "c", false, 1, 3), MemberSinkAnswer::stop);
  EXPECT_TRUE(state.listing.truncated);
  ASSERT_EQ(state.listing.members.size(), 2u);
  EXPECT_EQ(state.listing.members[1].components, Names{"d"});
  EXPECT_EQ(state.listing.members[1].size, 0u) << "folders are stored with size 0";
  EXPECT_TRUE(state.listing.members[1].is_folder);
}

TEST(AddArchiveMember, DeadlineIsReadEvery256thCall) {
  auto now = Deadline::Clock::time_point{} + std::chrono::seconds(100);
  int reads = 0;
  // The lambda holds the time by reference, so moving it on later is seen by the deadline already
  // handed to the state. The limit is 110 s; the 256th call reads 111 s and times out.
  Deadline d{now + std::chrono::seconds(10), [&] {
               ++reads;
               return now;
             }};
  ListingState state(d, 1000000);
  for (int i = 0; i < 255; ++i) ASSERT_EQ(add_archive_member(state, "m", false, 0, 0), MemberSinkAnswer::go_on);
  EXPECT_EQ(reads, 0);
  now += std::chrono::seconds(11);
  EXPECT_EQ(add_archive_member(state, "m", false, 0, 0), MemberSinkAnswer::timed_out);
  EXPECT_EQ(reads, 1);
}

TEST(DosDateTime, CalendarAndFieldChecks) {
  testing::ScopedTz tz("UTC");
  // Year since 1980, month and day share 16 bits: 15 June 2021 is 41 × 512 + 6 × 32 + 15 = 21199.
  // The time below is packed alike, with seconds in steps of two, so 10 stands for 20 s.
  auto date = [](int y, int m, int d) { return static_cast<std::uint16_t>(((y - 1980) << 9) | (m << 5) | d); };
  auto time = [](int h, int m, int s2) { return static_cast<std::uint16_t>((h << 11) | (m << 5) | s2); };
  EXPECT_EQ(dos_datetime_to_unix(date(2021, 6, 15), time(10, 30, 10)), 1623753020);
  // The fields have room for values no calendar or clock has, such as month 13 or hour 24. These
  // must give a missing time and not roll over, as mktime would turn this date into 2 March.
  EXPECT_EQ(dos_datetime_to_unix(date(2021, 2, 30), time(0, 0, 0)), kMissingMemberTime) << "30 February";
  EXPECT_EQ(dos_datetime_to_unix(date(2024, 2, 29), time(0, 0, 0)), 1709164800) << "leap day";
  EXPECT_EQ(dos_datetime_to_unix(date(2023, 2, 29), time(0, 0, 0)), kMissingMemberTime);
  EXPECT_EQ(dos_datetime_to_unix(date(2021, 13, 1), time(0, 0, 0)), kMissingMemberTime);
  EXPECT_EQ(dos_datetime_to_unix(date(2021, 1, 0), time(0, 0, 0)), kMissingMemberTime);
  EXPECT_EQ(dos_datetime_to_unix(date(2021, 1, 1), time(24, 0, 0)), kMissingMemberTime);
  EXPECT_EQ(dos_datetime_to_unix(date(2021, 1, 1), time(0, 60, 0)), kMissingMemberTime);
  EXPECT_EQ(dos_datetime_to_unix(0, 0), kMissingMemberTime) << "a zip entry without a time";
  // 31 × 2 = 62 seconds count as 59.
  EXPECT_EQ(dos_datetime_to_unix(date(2021, 6, 15), time(10, 30, 31)), 1623753000 + 59);
}

// The clock readings 1:30 and 3:30 in March are only one hour apart in real time, as the expected
// values show (3600 s). In October 2:30 and 3:30 are 7200 s apart, because the first 2:30 is
// chosen.
TEST(DosDateTime, LocalTimeInTheGapIsMissingAndInTheOverlapTheEarlierInstant) {
  testing::ScopedTz tz("Europe/Berlin");
  auto date = [](int y, int m, int d) { return static_cast<std::uint16_t>(((y - 1980) << 9) | (m << 5) | d); };
  auto time = [](int h, int m) { return static_cast<std::uint16_t>((h << 11) | (m << 5)); };
  EXPECT_EQ(dos_datetime_to_unix(date(2024, 3, 31), time(1, 30)), 1711845000) << "winter time, before the gap";
  EXPECT_EQ(dos_datetime_to_unix(date(2024, 3, 31), time(2, 30)), kMissingMemberTime) << "skipped hour";
  EXPECT_EQ(dos_datetime_to_unix(date(2024, 3, 31), time(3, 30)), 1711848600) << "summer time";
  EXPECT_EQ(dos_datetime_to_unix(date(2024, 10, 27), time(2, 30)), 1729989000) << "first of the two 02:30";
  EXPECT_EQ(dos_datetime_to_unix(date(2024, 10, 27), time(3, 30)), 1729996200);
}

// The count is in steps of 100 ns from 1601, and the large number is the start of 1970. 15000000
// steps are 1.5 s, which gives 1.
TEST(FiletimeToUnix, ZeroIsMissing) {
  EXPECT_EQ(filetime_to_unix(0), kMissingMemberTime);
  EXPECT_EQ(filetime_to_unix(116444736000000000ull), 0);
  EXPECT_EQ(filetime_to_unix(116444736000000000ull + 15000000ull), 1) << "unsigned division drops the rest";
}

}  // namespace
}  // namespace nv
