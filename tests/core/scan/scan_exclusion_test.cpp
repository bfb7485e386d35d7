// Whole-path exclusion tests as the scan and the window's root filters use
// them: a folder's own last component is the name its name rules see.
#include <gtest/gtest.h>

#include "core/rules/exclusion_matcher.h"
#include "core/settings/settings_matcher.h"
#include "core/settings/settings.h"
#include "core/settings/test_env.h"

namespace nv {
namespace {

TEST(ScanExclusion, PathExcludedBySettingsTestsTheFolderName) {
  testing::ScopedEnv home("HOME", "/home/u");
  Settings s;
  s.exclude_folders = {"node_modules", "build*"};
  struct Case {
    const char* path;
    bool want;
  } cases[] = {
      {"/src/node_modules", true},   {"/src/node_modules/", true}, {"/src/node_modules/x", true},
      {"/src/build-out", true},      {"/src/node_modulesx", false}, {"/src", false},
      {"/node_modules", true},       {"/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(path_excluded_by_settings(s, c.path), c.want) << c.path;
}

}  // namespace
}  // namespace nv
