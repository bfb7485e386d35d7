/*
 * Checks that whole_seconds drops the fraction of a timespec toward zero, before 1970 as well as
 * after.
 */
#include "core/base/file_times.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

TEST(WholeSeconds, TruncatesTowardZeroOnBothSidesOf1970) {
  struct Case {
    std::int64_t sec;
    long nsec;
    std::int64_t want;
  };
  // Nanoseconds count forward even from a negative second: -86401 s + 1 ns is -86400.999999999 s,
  // so -86400 is wanted, where plain tv_sec would be one lower.
  const Case cases[] = {
      {1'600'000'000, 0, 1'600'000'000},
      {1'600'000'000, 999'999'999, 1'600'000'000},  // never rounded up
      {0, 0, 0},
      {0, 500'000'000, 0},
      {-1, 0, -1},
      {-2, 500'000'000, -1},  // -1.5 s: -1, as the seconds of a duration are
      {-1, 500'000'000, 0},   // -0.5 s
      {-86'400, 0, -86'400},
      {-86'401, 1, -86'400},
  };
  for (const Case& c : cases) {
    struct timespec t {};
    t.tv_sec = static_cast<time_t>(c.sec);
    t.tv_nsec = c.nsec;
    EXPECT_EQ(whole_seconds(t), c.want) << c.sec << " s + " << c.nsec << " ns";
  }
}

}  // namespace
}  // namespace nv
