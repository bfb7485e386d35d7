/*
 * Checks how the index memory limit is derived from meminfo text and when an estimate counts as
 * over it. Text without a usable total falls back to 1 GiB.
 */
#include "core/scan/memory_limit.h"

#include <gtest/gtest.h>

#include <string>

namespace nv {
namespace {

TEST(MemoryLimit, DefaultFromMeminfo) {
  // The limit is an eighth of the total, held between 512 MiB and 2 GiB: 8000000 kB is 8192000000
  // bytes, which gives 1024000000, while 4000000 kB gives 512000000 and is raised to 512 MiB.
  struct Case {
    std::optional<std::string> meminfo;
    std::uint64_t want;
  } cases[] = {
      {"MemTotal:       32000000 kB\nMemFree: 1 kB\n", 2 * kGiB},
      {"MemFree: 5 kB\nMemTotal:        8000000 kB\n", 1024000000},
      {"MemTotal: 4000000 kB\n", 512 * kMiB},
      {"MemTotal: 2000000 kB\r\n", 512 * kMiB},
      {"MemTotal: +8000000 kB\n", 1024000000},
      {"MemTotal: lots kB\n", kGiB},
      {"MemTotal:\n", kGiB},
      {"MemFree: 8000000 kB\n", kGiB},
      {" MemTotal: 8000000 kB\n", kGiB},  // the line must begin with it
      {"MemTotal: 99999999999999999999999 kB\n", kGiB},
      {std::nullopt, kGiB},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(memory_limit_from_meminfo(c.meminfo ? std::optional<std::string_view>(*c.meminfo) : std::nullopt),
              c.want)
        << (c.meminfo ? *c.meminfo : "(none)");
  }
  const std::uint64_t here = default_index_memory_limit();
  EXPECT_GE(here, 512 * kMiB);
  EXPECT_LE(here, 2 * kGiB);
}


TEST(MemoryLimit, Threshold) {
  // A limit of 0 means no threshold. Otherwise the values fit the larger of half the limit and the
  // limit less 256 MiB; both give 256 MiB at 512 MiB.
  EXPECT_EQ(memory_threshold(0), std::nullopt);
  EXPECT_EQ(memory_threshold(kGiB), 768 * kMiB);
  EXPECT_EQ(memory_threshold(512 * kMiB), 256 * kMiB);
  EXPECT_EQ(memory_threshold(400 * kMiB), 200 * kMiB);
  EXPECT_EQ(memory_threshold(2 * kGiB), 1792 * kMiB);
  EXPECT_EQ(memory_threshold(100 * kMiB), 50 * kMiB);
  EXPECT_FALSE(exceeds_memory_threshold(0, UINT64_MAX));
  EXPECT_FALSE(exceeds_memory_threshold(400 * kMiB, 200 * kMiB));
  EXPECT_TRUE(exceeds_memory_threshold(400 * kMiB, 200 * kMiB + 1));
}

}  // namespace
}  // namespace nv
