/*
 * Runs a table of paths through source_key: trailing slashes are dropped, while a path of slashes
 * alone becomes "/", and doubled slashes inside stay.
 */
#include "core/index/source_key.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

TEST(SourceKey, TrailingSlashesGo) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"/data", "/data"}, {"/data/", "/data"}, {"/data///", "/data"}, {"/", "/"},
      {"///", "/"},       {"", ""},            {"rel/", "rel"},       {"sftp://h/", "sftp://h"},
      {"/a//b", "/a//b"},
  };
  for (const auto& c : cases) EXPECT_EQ(source_key(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace nv
