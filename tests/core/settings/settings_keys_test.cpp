// The settings key table and the memory limit of the setting index_memory_mb.
#include "core/settings/settings_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/settings/settings_file.h"

namespace nv {
namespace {

constexpr std::uint64_t kMiBytes = 1ull << 20;

TEST(SettingsKeys, EffectiveMemoryLimitOfTheSetting) {
  // Every caller's cases: the index build, the exclusions update and the
  // notice of a job that reached the limit.
  const std::uint64_t automatic = 1536 * kMiBytes;
  struct Case {
    std::uint64_t mb;
    std::uint64_t want;
  } cases[] = {
      {0, automatic},                  {1, 256 * kMiBytes},      {100, 256 * kMiBytes},
      {256, 256 * kMiBytes},           {1000, 1000 * kMiBytes},  {1024, 1024 * kMiBytes},
      {3500, 3670016000u},             {3501, 3500 * kMiBytes},  {5000, 3500 * kMiBytes},
      {UINT64_MAX, 3500 * kMiBytes},
  };
  for (const Case& c : cases) EXPECT_EQ(effective_memory_limit(c.mb, automatic), c.want) << c.mb;
  EXPECT_EQ(effective_memory_limit(0, 777), 777u);
}

TEST(SettingsKeys, EveryKeyIsWrittenOnceInTableOrder) {
  // The table is the file: each name once, each key's line where the table
  // puts it (the server lines follow their servers, and there are none here).
  std::set<std::string_view> names;
  for (const SettingsKey& k : kSettingsKeys) EXPECT_TRUE(names.insert(k.name).second) << k.name;
  const std::string text = write_settings(default_settings());
  size_t at = 0;
  for (const SettingsKey& k : kSettingsKeys) {
    if (k.kind == KeyKind::server || k.kind == KeyKind::server_key || k.kind == KeyKind::server_trust) continue;
    const size_t found = text.find("\r\n" + std::string(k.name) + "=", at);
    ASSERT_NE(found, std::string::npos) << k.name;
    at = found + 1;
    EXPECT_EQ(find_settings_key(k.name), &k);
  }
  EXPECT_EQ(find_settings_key("no_such_key"), nullptr);
}

TEST(SettingsKeys, NumbersReadBackToTheirRangeOrDefault) {
  // What a settings page offers (the range) is what the file keeps.
  for (const SettingsKey& k : kSettingsKeys) {
    if (k.kind != KeyKind::history_limit && k.kind != KeyKind::memory_mb) continue;
    auto read = [&](std::string value) {
      const Settings s = read_settings("[NelvoFind]\n" + std::string(k.name) + "=" + value + "\n");
      return s.*std::get<std::uint64_t Settings::*>(k.member);
    };
    EXPECT_EQ(read(std::to_string(k.range.max) + "0"), k.range.max) << k.name;
    EXPECT_EQ(read(std::to_string(k.range.max)), k.range.max) << k.name;
    EXPECT_EQ(read("not a number"), k.default_value) << k.name;
    if (k.range.min > 0) {
      EXPECT_EQ(read(std::to_string(k.range.min - 1)), k.range.min) << k.name;
    }
  }
}

}  // namespace
}  // namespace nv
