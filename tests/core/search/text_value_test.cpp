/*
 * Pins how search text is normalised: parent folder values, terms under a case switch, extension
 * lists and the built-in lists behind type words. Table rows pair an input with its exact result.
 * The last test feeds built-in lists through parse_extension_list, so a change to either function
 * can break it.
 */
#include "core/search/text_value.h"

#include <gtest/gtest.h>

#include "core/search/extension_list.h"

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

TEST(LowerUnlessCase, FollowsTheCaseSwitch) {
  EXPECT_EQ(lower_unless_case("ReadMe", false), "readme");
  EXPECT_EQ(lower_unless_case("ReadMe", true), "ReadMe");
  // Lower-casing can lengthen text: this letter takes two UTF-8 bytes, its result three.
  EXPECT_EQ(lower_unless_case("İ", false), "i\xCC\x87");
  EXPECT_EQ(lower_unless_case(" A ", false), " a ");
}

TEST(ParseExtensionList, SplitsTrimsAndLowerCases) {
  using V = std::vector<std::string>;
  // Leading dots go but inner ones stay, so "..tar.gz" gives "tar.gz". Items left empty by
  // trimming vanish, while duplicates are kept.
  struct Case {
    const char* in;
    V want;
  } cases[] = {
      {".JPG;png", {"jpg", "png"}},
      {"jpg; png", {"jpg", "png"}},
      {"..tar.gz", {"tar.gz"}},
      {";;", {}},
      {"", {}},
      {" . ;.", {}},
      {"ÄÖ", {"äö"}},
      {"a;a", {"a", "a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_extension_list(c.in), c.want) << c.in;
}

TEST(TypeWordExtensions, BuiltInLists) {
  auto audio = parse_extension_list(*type_word_extensions("audio"));
  EXPECT_EQ(audio.size(), 16u);
  EXPECT_EQ(audio.front(), "aac");
  EXPECT_EQ(audio.back(), "wma");
  for (const char* w : {"video", "pic", "doc", "exe", "zip"}) EXPECT_TRUE(type_word_extensions(w)) << w;
  EXPECT_EQ(parse_extension_list(*type_word_extensions("exe")), (std::vector<std::string>{
                                                                    "bat", "cmd", "com", "exe", "msi", "ps1", "sh"}));
  EXPECT_FALSE(type_word_extensions("Audio"));  // callers lower-case first
  EXPECT_FALSE(type_word_extensions("ext"));
  EXPECT_FALSE(type_word_extensions(""));
}

}  // namespace
}  // namespace nv
