/*
 * Checks that a parent path comes out lower-cased, beyond ASCII too, and loses its trailing
 * slashes, while a path of slashes alone keeps one and empty text stays empty.
 */
#include "core/values/parent_value.h"

#include <gtest/gtest.h>


namespace nv {
namespace {

TEST(NormalizeParentValue, LowerCasedWithoutTrailingSlashes) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"/home/user/", "/home/user"},
      {"/home/user", "/home/user"},
      {"/Home/User", "/home/user"},
      {"/home/user///", "/home/user"},
      {"/", "/"},
      {"///", "/"},
      {"", ""},
      {" /tmp ", " /tmp "},  // not trimmed
      {"/ÄRGER/", "/ärger"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_parent_value(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace nv
