/*
 * Pins how typed text becomes a half-open range of counts, lower included and upper excluded. The
 * number reader is tested alone first, then the filter by its exact bounds, then by the counts it
 * accepts. The filter refuses no text here: where no number can be read, 0 stands in.
 */
#include "core/values/length_value.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

constexpr std::int64_t kOpen = 2147483648;

TEST(ParseLengthNumber, LeadingDigitsOnly) {
  struct Case {
    const char* in;
    // A value that still fits 64 bits is clamped to 2147483647.
    std::int64_t want;
  } cases[] = {
      {"5", 5},       {" 5 ", 5},          {"5abc", 5},          {"abc", 0},
      {"", 0},        {"+5", 0},           {"-5", 0},            {"007", 7},
      {"2147483647", 2147483647},          {"2147483648", 2147483647},
      {"9223372036854775807", 2147483647}, {"99999999999999999999", 0},  // overflow counts as 0
  };
  for (const auto& c : cases) EXPECT_EQ(parse_length_number(c.in), c.want) << c.in;
}

TEST(ParseLengthFilter, Table) {
  struct Case {
    const char* in;
    // An upper bound not above the lower matches nothing: "<0" gives 1 to 1, and "3.." reads its
    // missing end as 0, so upper is 0 + 1 = 1.
    std::int64_t lower, upper;
  } cases[] = {
      {"", 1, kOpen},
      {"  ", 1, kOpen},
      {"5", 5, 6},
      {"=5", 5, 6},
      {"==5", 5, 6},
      {"3-5", 3, 6},
      {"3..5", 3, 6},
      {">=3", 3, kOpen},
      {">3", 4, kOpen},
      {">2147483647", 1, 1},  // nothing is longer than the largest count
      {"<=3", 0, 4},
      {"<3", 0, 3},
      {"<0", 1, 1},
      {"<abc", 1, 1},
      {"abc", 0, 1},
      {"5abc", 5, 6},
      {"..5", 0, 6},
      {"3..", 3, 1},
      {"1.5", 1, 2},  // one dot is no range
      {"2147483647", 2147483647, kOpen},
  };
  for (const auto& c : cases) {
    Comparison want{CompareOp::InRange, c.lower, c.upper};
    EXPECT_EQ(parse_length_filter(c.in), want) << c.in;
  }
}

TEST(ParseLengthFilter, Matches) {
  EXPECT_TRUE(parse_length_filter("5").test(5));
  EXPECT_FALSE(parse_length_filter("5").test(4));
  EXPECT_TRUE(parse_length_filter("").test(1));
  EXPECT_FALSE(parse_length_filter("").test(0));
  EXPECT_FALSE(parse_length_filter("<0").test(0));
  EXPECT_TRUE(parse_length_filter(">=3").test(2147483647));
}

}  // namespace
}  // namespace nv
