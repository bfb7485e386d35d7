/*
 * Pins the size and order of the preset table, expanded with a given home folder, and checks that
 * the older build folder list has its full size and that its rules compile.
 */
#include "core/rules/presets.h"

#include <gtest/gtest.h>

#include "core/rules/rule_pattern.h"

namespace nv {
namespace {

TEST(Presets, TableAndLegacyList) {
  auto rows = expand_preset_placeholders("/h");
  ASSERT_EQ(rows.size(), 21u);
  EXPECT_EQ(rows[0].pattern, "/h/.cache");
  EXPECT_EQ(rows[4].pattern, "/h/.local/share");
  EXPECT_EQ(rows[13].pattern, "/lost+found");
  EXPECT_EQ(rows[14].group, ExclusionPreset::BuildFolders);
  for (const auto& r : rows) EXPECT_FALSE(r.file) << r.pattern;
  EXPECT_EQ(legacy_build_folders().size(), 27u);
  for (std::string_view rule : legacy_build_folders())
    EXPECT_TRUE(compile_rule_pattern(rule).has_value()) << rule;
}

}  // namespace
}  // namespace nv
