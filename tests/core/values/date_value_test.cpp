#include "core/values/date_value.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace nv {
namespace {

// Runs a test under one TZ rule and puts the process's own back afterwards.
// POSIX rule strings need no time-zone database on the machine.
class ScopedTz {
 public:
  explicit ScopedTz(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTz() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

// Midnight UTC of a date, from the C library rather than our own arithmetic.
std::int64_t utc(int y, int m, int d) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  return static_cast<std::int64_t>(timegm(&tm));
}

constexpr std::int64_t kHour = 3600;

// New York: daylight saving from 02:00 on the second Sunday of March.
constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";
// Berlin: daylight saving from the last Sunday of March to the last of October.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
// A southern zone whose clocks jump from 00:00 to 01:00 on the first Sunday of
// October (midnight does not occur) and fall back at 00:00 on the third Sunday
// of February.
constexpr const char* kMidnightGap = "<-03>3<-02>,M10.1.0/0,M2.3.0/0";
// As above, but falling back from 01:00 to 00:00: that midnight occurs twice.
constexpr const char* kMidnightTwice = "<-03>3<-02>,M10.1.0/0,M2.3.0/1";

TEST(CivilDays, RoundTripAndKnownDays) {
  EXPECT_EQ(days_from_civil({1970, 1, 1}), 0);
  EXPECT_EQ(days_from_civil({2024, 2, 29}) * 86400, utc(2024, 2, 29));
  EXPECT_EQ(days_from_civil({1601, 1, 1}) * 86400, utc(1601, 1, 1));
  for (std::int64_t d : {-1000000LL, -1LL, 0LL, 59LL, 19782LL, 2932896LL, 784352717335LL}) {
    EXPECT_EQ(days_from_civil(civil_from_days(d)), d) << d;
  }
  EXPECT_EQ(civil_from_days(-1), (CivilDate{1969, 12, 31}));
}

TEST(IsValidDate, Calendar) {
  EXPECT_TRUE(is_valid_date({2024, 2, 29}));
  EXPECT_FALSE(is_valid_date({2023, 2, 29}));
  EXPECT_TRUE(is_valid_date({2000, 2, 29}));
  EXPECT_FALSE(is_valid_date({1900, 2, 29}));
  EXPECT_FALSE(is_valid_date({2024, 13, 1}));
  EXPECT_FALSE(is_valid_date({2024, 0, 1}));
  EXPECT_FALSE(is_valid_date({2024, 4, 31}));
  EXPECT_FALSE(is_valid_date({2024, 1, 0}));
}

TEST(LocalMidnight, UnderSeveralRules) {
  struct Case {
    const char* tz;
    CivilDate date;
    std::int64_t want;
  } cases[] = {
      {"UTC0", {2024, 5, 15}, utc(2024, 5, 15)},
      {"UTC0", {1601, 1, 1}, utc(1601, 1, 1)},
      {kNewYork, {2024, 1, 1}, utc(2024, 1, 1) + 5 * kHour},
      {kNewYork, {2024, 7, 1}, utc(2024, 7, 1) + 4 * kHour},
      // The day clocks go forward at 02:00: midnight is still standard time.
      {kNewYork, {2024, 3, 10}, utc(2024, 3, 10) + 5 * kHour},
      {kNewYork, {2024, 3, 11}, utc(2024, 3, 11) + 4 * kHour},
      {kBerlin, {2024, 1, 1}, utc(2024, 1, 1) - 1 * kHour},
      {kBerlin, {2024, 3, 31}, utc(2024, 3, 31) - 1 * kHour},
      {kBerlin, {2024, 4, 1}, utc(2024, 4, 1) - 2 * kHour},
      // Midnight of the first Sunday of October 2023 does not occur: UTC midnight.
      {kMidnightGap, {2023, 10, 1}, utc(2023, 10, 1)},
      {kMidnightGap, {2023, 10, 2}, utc(2023, 10, 2) + 2 * kHour},
      // Clocks fall back from 00:00 summer time to 23:00: midnight occurs once.
      {kMidnightGap, {2024, 2, 18}, utc(2024, 2, 18) + 3 * kHour},
      // Clocks fall back from 01:00 to 00:00: the earlier midnight counts.
      {kMidnightTwice, {2024, 2, 18}, utc(2024, 2, 18) + 2 * kHour},
      {kMidnightTwice, {2024, 2, 19}, utc(2024, 2, 19) + 3 * kHour},
  };
  for (const auto& c : cases) {
    ScopedTz tz(c.tz);
    EXPECT_EQ(local_midnight_timestamp(c.date), c.want)
        << c.tz << " " << c.date.year << "-" << c.date.month << "-" << c.date.day;
  }
}

TEST(LocalMidnight, InvalidDatesAndHugeYears) {
  ScopedTz tz(kNewYork);
  EXPECT_FALSE(local_midnight_timestamp({2023, 2, 29}));
  EXPECT_FALSE(local_midnight_timestamp({2024, 13, 1}));
  // Years past what struct tm can hold give none instead of a wrapped value.
  EXPECT_FALSE(local_midnight_timestamp({std::int64_t{1} << 40, 1, 1}));
  EXPECT_FALSE(local_midnight_timestamp({-(std::int64_t{1} << 40), 1, 1}));
}

TEST(ParseDateRange, DaysMonthsYears) {
  ScopedTz tz(kBerlin);
  const std::int64_t off = -1 * kHour;  // winter
  const std::int64_t summer = -2 * kHour;
  struct Case {
    const char* in;
    std::optional<DateSpan> want;
  } cases[] = {
      {"2024", DateSpan{utc(2024, 1, 1) + off, utc(2025, 1, 1) + off}},
      {" 2024 ", DateSpan{utc(2024, 1, 1) + off, utc(2025, 1, 1) + off}},
      {"+2024", DateSpan{utc(2024, 1, 1) + off, utc(2025, 1, 1) + off}},
      {"1601", DateSpan{utc(1601, 1, 1) + off, utc(1602, 1, 1) + off}},
      {"2024-05", DateSpan{utc(2024, 5, 1) + summer, utc(2024, 6, 1) + summer}},
      {"05/2024", DateSpan{utc(2024, 5, 1) + summer, utc(2024, 6, 1) + summer}},
      {"2024.12", DateSpan{utc(2024, 12, 1) + off, utc(2025, 1, 1) + off}},
      {"2024/05/15", DateSpan{utc(2024, 5, 15) + summer, utc(2024, 5, 16) + summer}},
      {"2024-05-15", DateSpan{utc(2024, 5, 15) + summer, utc(2024, 5, 16) + summer}},
      {"15.05.2024", DateSpan{utc(2024, 5, 15) + summer, utc(2024, 5, 16) + summer}},
      {"15/05/2024", DateSpan{utc(2024, 5, 15) + summer, utc(2024, 5, 16) + summer}},
      {"31.12.2024", DateSpan{utc(2024, 12, 31) + off, utc(2025, 1, 1) + off}},
      {"29.02.2024", DateSpan{utc(2024, 2, 29) + off, utc(2024, 3, 1) + off}},
      // The day clocks go forward is 23 hours long.
      {"31.03.2024", DateSpan{utc(2024, 3, 31) + off, utc(2024, 4, 1) + summer}},
      {"1600", std::nullopt},
      {"2024-13", std::nullopt},
      {"13/2024", std::nullopt},
      {"2024-00", std::nullopt},
      {"30.02.2024", std::nullopt},
      {"29.02.2023", std::nullopt},
      {"2024-05-15-01", std::nullopt},
      {"2024--05", std::nullopt},
      {"2024-", std::nullopt},
      {"", std::nullopt},
      {"may", std::nullopt},
      {"2024-5a", std::nullopt},
      {"-2024", std::nullopt},
      {"2147483648", std::nullopt},  // no longer a 32-bit piece
      {"2024 05", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_date_range(c.in), c.want) << c.in;
}

TEST(ParseDateRange, KeywordsCountFromToday) {
  ScopedTz tz("UTC0");
  const CivilDate sunday{2024, 5, 19};
  struct Case {
    const char* in;
    CivilDate today;
    DateSpan want;
  } cases[] = {
      {"today", sunday, {utc(2024, 5, 19), utc(2024, 5, 20)}},
      {"TODAY", sunday, {utc(2024, 5, 19), utc(2024, 5, 20)}},
      {"yesterday", sunday, {utc(2024, 5, 18), utc(2024, 5, 19)}},
      // Weeks start on Monday: on a Sunday the week began six days before.
      {"thisweek", sunday, {utc(2024, 5, 13), utc(2024, 5, 20)}},
      {"thisweek", {2024, 5, 13}, {utc(2024, 5, 13), utc(2024, 5, 20)}},
      {"thisweek", {2024, 1, 3}, {utc(2024, 1, 1), utc(2024, 1, 8)}},
      {"thisweek", {2025, 1, 1}, {utc(2024, 12, 30), utc(2025, 1, 6)}},
      {"thismonth", sunday, {utc(2024, 5, 1), utc(2024, 6, 1)}},
      {"thismonth", {2024, 12, 31}, {utc(2024, 12, 1), utc(2025, 1, 1)}},
      {"thisyear", sunday, {utc(2024, 1, 1), utc(2025, 1, 1)}},
      {"lastyear", sunday, {utc(2023, 1, 1), utc(2024, 1, 1)}},
      {"today", {2024, 12, 31}, {utc(2024, 12, 31), utc(2025, 1, 1)}},
      {"yesterday", {2024, 3, 1}, {utc(2024, 2, 29), utc(2024, 3, 1)}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_date_range_on(c.in, c.today), c.want) << c.in;
}

TEST(ParseDateRange, TodayFollowsTheLocalClock) {
  for (const char* rule : {"UTC0", "<+14>-14", "<-12>12"}) {
    ScopedTz tz(rule);
    CivilDate today = local_today();
    std::time_t now = std::time(nullptr);
    auto span = parse_date_range("today");
    ASSERT_TRUE(span) << rule;
    EXPECT_EQ(span, parse_date_range_on("today", today)) << rule;
    // Unless midnight passed between the two reads, now lies inside today.
    if (local_today() == today) {
      EXPECT_LE(span->start, now) << rule;
      EXPECT_GT(span->end, now) << rule;
    }
  }
}

TEST(ParseDateFilter, ComparisonsAndRanges) {
  ScopedTz tz(kNewYork);
  const CivilDate today{2024, 5, 19};
  const std::int64_t y2024 = utc(2024, 1, 1) + 5 * kHour, y2025 = utc(2025, 1, 1) + 5 * kHour;
  using enum CompareOp;
  struct Case {
    const char* in;
    std::optional<Comparison> want;
  } cases[] = {
      {"2024", Comparison{InRange, y2024, y2025}},
      {"=2024", Comparison{InRange, y2024, y2025}},
      {" 2024 ", Comparison{InRange, y2024, y2025}},
      {">=2024", Comparison{AtLeast, y2024, 0}},
      {">2024", Comparison{AtLeast, y2025, 0}},   // from 1 January 2025 on
      {"<2024", Comparison{Less, y2024, 0}},
      {"<=2024", Comparison{Less, y2025, 0}},     // before 1 January 2025
      {"2023..2024", Comparison{InRange, utc(2023, 1, 1) + 5 * kHour, y2025}},
      {"2024-03..2024-03", Comparison{InRange, utc(2024, 3, 1) + 5 * kHour, utc(2024, 4, 1) + 4 * kHour}},
      {"today..today", Comparison{InRange, utc(2024, 5, 19) + 4 * kHour, utc(2024, 5, 20) + 4 * kHour}},
      {">=today", Comparison{AtLeast, utc(2024, 5, 19) + 4 * kHour, 0}},
      {"1600", std::nullopt},
      {"2024-13", std::nullopt},
      {"2024..", std::nullopt},
      {"..2024", std::nullopt},
      {">", std::nullopt},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {">=2023..2024", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_date_filter_on(c.in, today), c.want) << c.in;
}

TEST(ParseDateFilter, MatchesModificationTimes) {
  ScopedTz tz(kBerlin);
  auto in_2024 = parse_date_filter("2024");
  ASSERT_TRUE(in_2024);
  // 31 December 2023, 23:30 UTC is already 2024 in Berlin.
  EXPECT_TRUE(in_2024->test(utc(2023, 12, 31) + 23 * kHour + 30 * 60));
  EXPECT_FALSE(in_2024->test(utc(2023, 12, 31) + 22 * kHour + 59 * 60));
  EXPECT_FALSE(in_2024->test(utc(2024, 12, 31) + 23 * kHour));
  auto after = parse_date_filter(">2024");
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->test(utc(2024, 12, 31) + 23 * kHour));
  EXPECT_FALSE(after->test(utc(2024, 12, 31) + 22 * kHour));
}

// Regression: years at the end of the 32-bit range once overflowed while the
// end of the range (the year after) was computed.
TEST(ParseDateFilter, YearsAtTheEndOfTheRangeDoNotOverflow) {
  for (const char* rule : {"UTC0", kNewYork, kMidnightTwice}) {
    ScopedTz tz(rule);
    for (const char* in : {"2147483647-12", "31.12.2147483647", "2147483647", ">2147483647", "<=2147483647",
                           "12/2147483647", "2147483647-12-31", "1.1.2147483647", "2147483647..2147483647"}) {
      auto f = parse_date_filter(in);
      // Either the C library can show those years and the range is sound, or
      // the value is invalid; it never wraps around.
      if (f && f->op == CompareOp::InRange) {
        EXPECT_LT(f->lower, f->upper) << rule << " " << in;
      }
      if (f) {
        EXPECT_GT(f->lower, 0) << rule << " " << in;
      }
    }
  }
}

}  // namespace
}  // namespace nv
