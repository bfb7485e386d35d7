// The decimal parser with every caller's cases: the settings numbers
// (history_limit signed, index_memory_mb unsigned, the presets version
// 32-bit), the check history's seconds, the MemTotal line, the history
// file's filter and the benchmark's options.
#include "core/base/parse_decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace nv {
namespace {

TEST(ParseDecimal, EveryCallersCases) {
  using S = std::optional<std::int64_t>;
  using U = std::optional<std::uint64_t>;
  using U32 = std::optional<std::uint32_t>;
  constexpr auto pm = DecimalSign::plus_or_minus;
  constexpr auto plus = DecimalSign::plus;
  struct SignedCase {
    const char* text;
    S want;
  } signed_cases[] = {
      {"-5", -5},
      {"+7", 7},
      {"0", 0},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"+-3", std::nullopt},
      {"-+3", std::nullopt},
      {"--3", std::nullopt},
      {"1 2", std::nullopt},
      {" 12", std::nullopt},
      {"12 ", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"1700000000", 1700000000},
      {"-1700000000", -1700000000},
      {"0x10", std::nullopt},
      {"1e3", std::nullopt},
  };
  for (const SignedCase& c : signed_cases) EXPECT_EQ(parse_decimal<std::int64_t>(c.text, pm), c.want) << c.text;

  struct UnsignedCase {
    const char* text;
    U want;
  } unsigned_cases[] = {
      {"+300", 300},
      {"300", 300},
      {"0", 0},
      {"-1", std::nullopt},
      {"-0", std::nullopt},
      {"++1", std::nullopt},
      {"x", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"8000000", 8000000},
      {"+8000000", 8000000},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"12a", std::nullopt},
  };
  for (const UnsignedCase& c : unsigned_cases) EXPECT_EQ(parse_decimal<std::uint64_t>(c.text, plus), c.want) << c.text;

  // The presets version: 32 bits.
  EXPECT_EQ(parse_decimal<std::uint32_t>("4294967295"), U32(UINT32_MAX));
  EXPECT_EQ(parse_decimal<std::uint32_t>("4294967296"), std::nullopt);
  EXPECT_EQ(parse_decimal<std::uint32_t>("+1"), U32(1));
  // Digits only.
  EXPECT_EQ(parse_decimal<std::uint64_t>("+1", DecimalSign::none), std::nullopt);
  EXPECT_EQ(parse_decimal<std::uint64_t>("17", DecimalSign::none), U(17));
  // An unsigned caller never takes a minus, whatever it asks.
  EXPECT_EQ(parse_decimal<std::uint64_t>("-1", pm), std::nullopt);
}

}  // namespace
}  // namespace nv
