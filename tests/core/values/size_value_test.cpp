/*
 * Pins how a typed size becomes a byte count, and how a size, comparison, range or named class
 * becomes a filter over byte counts. The tests build on each other: first the number with its
 * unit, then the operator and bounds made from it, then the answers for real sizes. Unlike numbers
 * too large to hold, which saturate, text that cannot be read gives no value.
 */
#include "core/values/size_value.h"

#include <gtest/gtest.h>

#include <limits>

namespace nv {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(ParseSizeValue, UnitsNumbersAndSaturation) {
  struct Case {
    const char* in;
    // Units are powers of 1024 and apply after the exponent: "2.5e1k" is 25 * 1024 = 25600. The
    // fraction is cut only after multiplying, so "1.5k" is 1536 and not 1024.
    std::optional<std::int64_t> want;
  } cases[] = {
      {"0", 0},
      {"10", 10},
      {"  10  ", 10},
      {"1k", 1024},
      {"1K", 1024},
      {"1kb", 1024},
      {"1KB", 1024},
      {"1 kb", 1024},        // blank between number and unit is trimmed
      {"1.5k", 1536},
      {"1m", 1048576},
      {"1mb", 1048576},
      {"2g", 2147483648},
      {"1gb", 1073741824},
      {"1tb", 1099511627776},
      {"1t", std::nullopt},  // there is no one-letter "t"
      {"7b", 7},
      {"7B", 7},
      {"b", std::nullopt},
      {"kb", std::nullopt},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"1e3", 1000},
      {"1E3", 1000},
      {"2.5e1k", 25600},
      {".5k", 512},
      {"5.", 5},
      {"+5", 5},
      {"-5", -5},
      {"1.9", 1},            // truncated toward zero
      {"-1.9", -1},
      {"nan", 0},
      {"NaN", 0},
      {"inf", kMax},
      {"Infinity", kMax},
      {"-inf", kMin},
      {"1e400", kMax},
      {"-1e400", kMin},
      {"1e-400", 0},
      {"9223372036854775807", kMax},
      {"99999999999999999999", kMax},
      {"9000000tb", kMax},
      {"0x10", std::nullopt},  // no hexadecimal
      {"nan(1)", std::nullopt},
      {"1e", std::nullopt},
      {"1,5k", std::nullopt},
      {"1 2", std::nullopt},
      {"\xC2\xA0" "3k\xE3\x80\x80", 3072},  // no-break space and ideographic space trimmed
  };
  for (const auto& c : cases) EXPECT_EQ(parse_size_value(c.in), c.want) << c.in;
}

TEST(ParseSizeFilter, ComparisonsRangesAndNames) {
  using enum CompareOp;
  struct Case {
    const char* in;
    // A plain size is a range one byte wide, and a typed range includes its end, so "1mb-2mb"
    // stops before 2097152 + 1. One-sided comparisons use the first bound and leave the second at
    // 0. The named classes adjoin: "tiny" ends before 10241, where "small" starts, and "gigantic"
    // begins just above the last size of "huge".
    std::optional<Comparison> want;
  } cases[] = {
      {"1mb", Comparison{InRange, 1048576, 1048577}},
      {">1mb", Comparison{Greater, 1048576, 0}},
      {">=1mb", Comparison{AtLeast, 1048576, 0}},
      {"<1mb", Comparison{Less, 1048576, 0}},
      {"<=1mb", Comparison{AtMost, 1048576, 0}},
      {"1mb-2mb", Comparison{InRange, 1048576, 2097153}},
      {"1.5k", Comparison{InRange, 1536, 1537}},
      {"=10", Comparison{InRange, 10, 11}},
      {"-5", Comparison{InRange, -5, -4}},
      {" 10 - 20 ", Comparison{InRange, 10, 21}},
      {"10-", std::nullopt},
      {"-5-10", std::nullopt},
      {"9223372036854775807", Comparison{InRange, kMax, kMax}},  // the +1 saturates
      {"0-inf", Comparison{InRange, 0, kMax}},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {">", std::nullopt},
      {">abc", std::nullopt},
      {"1 KB", Comparison{InRange, 1024, 1025}},
      {"empty", Comparison{InRange, 0, 1}},
      {"tiny", Comparison{InRange, 1, 10241}},
      {"TINY", Comparison{InRange, 1, 10241}},
      {" small ", Comparison{InRange, 10241, 102401}},
      {"medium", Comparison{InRange, 102401, 1048577}},
      {"large", Comparison{InRange, 1048577, 16777217}},
      {"huge", Comparison{InRange, 16777217, 134217729}},
      {"gigantic", Comparison{Greater, 134217728, 0}},
      {">tiny", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_size_filter(c.in), c.want) << c.in;
}

TEST(ParseSizeFilter, MatchesByteCounts) {
  struct Case {
    const char* in;
    std::int64_t size;
    // Sizes are taken right at the edges, where a bound wrong by one would show: "tiny" takes
    // 10240 but not 10241, which belongs to "small".
    bool want;
  } cases[] = {
      {"1mb", 1048576, true},      {"1mb", 1048575, false},   {"1mb", 1048577, false},
      {">1mb", 1048577, true},     {">1mb", 1048576, false},  {">=1mb", 1048576, true},
      {"<1mb", 1048575, true},     {"<1mb", 1048576, false},  {"<=1mb", 1048576, true},
      {"1mb-2mb", 2097152, true},  {"1mb-2mb", 2097153, false},
      {"empty", 0, true},          {"empty", 1, false},       {"tiny", 10240, true},
      {"tiny", 10241, false},      {"small", 10241, true},    {"gigantic", 134217728, false},
      {"gigantic", 134217729, true},
      {"-5", 0, false},
  };
  for (const auto& c : cases) {
    auto f = parse_size_filter(c.in);
    // An empty optional must not be dereferenced below, so a filter that fails to parse ends the
    // whole test here.
    ASSERT_TRUE(f) << c.in;
    EXPECT_EQ(f->test(c.size), c.want) << c.in << " at " << c.size;
  }
}

}  // namespace
}  // namespace nv
