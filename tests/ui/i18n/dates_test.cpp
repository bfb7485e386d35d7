/*
 * Checks format_date_time, which turns seconds since 1970 UTC into local date and minute text, or
 * into an empty string when the time cannot be shown. The zone comes from the process-wide TZ
 * variable, so each test calls SetZone before it formats and TearDown clears it.
 */
#include "ui/i18n/dates.h"

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

namespace nv {
namespace {

// POSIX zone strings, so the tests need no time-zone database.
class DatesTest : public ::testing::Test {
 protected:
  void SetZone(const char* tz) {
    setenv("TZ", tz, 1);
    // Makes the C library read TZ again; without it a conversion may keep the previous zone.
    tzset();
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
};

TEST_F(DatesTest, UtcInstants) {
  SetZone("UTC0");
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "1970-01-01 00:00"},
      {-1, "1969-12-31 23:59"},
      {59, "1970-01-01 00:00"},  // no seconds shown
      {1740000000, "2025-02-19 21:20"},
      {951782400, "2000-02-29 00:00"},
      {-62135596800, "0001-01-01 00:00"},
      {253402300799, "9999-12-31 23:59"},
  };
  for (const auto& [t, want] : cases) EXPECT_EQ(format_date_time(t), want) << t;
}

TEST_F(DatesTest, LocalZoneWithDaylightSaving) {
  // POSIX offsets count westwards: CET-1 is one hour ahead of UTC, and EST5 below is five hours
  // behind, so instant 0 falls on the evening before.
  SetZone("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_EQ(format_date_time(0), "1970-01-01 01:00");
  EXPECT_EQ(format_date_time(1720000000), "2024-07-03 11:46");  // summer: +2
  EXPECT_EQ(format_date_time(1700000000), "2023-11-14 23:13");  // winter: +1
  SetZone("EST5");
  EXPECT_EQ(format_date_time(0), "1969-12-31 19:00");
}

TEST_F(DatesTest, MissingOrImpossibleTimesAreEmpty) {
  SetZone("UTC0");
  const std::int64_t cases[] = {
      kMissingTime,
      INT64_MAX,
      INT64_MIN + 1,
      8'300'000'000'000'000LL,   // far beyond the year 262142
      -8'300'000'000'000'000LL,  // far before the year -262143
  };
  for (std::int64_t t : cases) EXPECT_EQ(format_date_time(t), "") << t;
}

TEST_F(DatesTest, EdgesOfTheSupportedYears) {
  SetZone("UTC0");
  // 262142-12-31 23:59:59 and one second later.
  const std::int64_t last = 8210266876799LL;
  EXPECT_EQ(format_date_time(last), "262142-12-31 23:59");
  EXPECT_EQ(format_date_time(last + 1), "");
}

}  // namespace
}  // namespace nv
