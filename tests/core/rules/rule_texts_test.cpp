/*
 * Tests the conversions between rule texts and their parts. A list splits at semicolons and commas
 * outside double quotes, and joining quotes an item that would otherwise split, so a joined list
 * must split back into the same items. Prefixed rules carry their value as hex bytes. Decoding
 * also demands valid UTF-8, and the display text falls back to the raw rule where decoding fails.
 */
#include "core/rules/rule_texts.h"

#include <gtest/gtest.h>


namespace nv {
namespace {

using Items = std::vector<std::string>;

TEST(SplitRuleItems, Cases) {
  struct Case {
    const char* in;
    Items want;
  } cases[] = {
      {"*.tmp; *.log,, \"a;b\",  ", {"*.tmp", "*.log", "a;b"}},
      {"", {}},
      {"   ", {}},
      {";;,", {}},
      {"a", {"a"}},
      {"\"x,y\"z;w", {"x,yz", "w"}},
      {"\"open;still", {"open;still"}},     // an unclosed quote runs to the end
      {"\"a;b,c\";d", {"a;b,c", "d"}},
      {"\"q;x;y", {"q;x;y"}},
      {"a\"\"b;c", {"ab", "c"}},
      {"\xC2\xA0x\xC2\xA0;y", {"x", "y"}},  // no-break spaces are trimmed too
  };
  for (const auto& c : cases) EXPECT_EQ(split_rule_items(c.in), c.want) << c.in;
}

TEST(SplitRuleItems, SeparatorResetsQuote) {
  // A separator outside quotes resets the quote flag, so a quote opened in one
  // item cannot swallow the next.
  EXPECT_EQ(split_rule_items("a;\"b\";c"), (Items{"a", "b", "c"}));
}

TEST(JoinRuleItems, SplitGivesTheItemsBack) {
  for (const Items& items : {Items{}, Items{"*.tmp"}, Items{"*.tmp", "a;b", "x,y", "*.log"}}) {
    EXPECT_EQ(split_rule_items(join_rule_items(items)), items) << join_rule_items(items);
  }
  // Only the item holding a separator gets quotes; "*.tmp" stays bare.
  EXPECT_EQ(join_rule_items(Items{"*.tmp", "a;b"}), "*.tmp;\"a;b\"");
}

// Odd length, a non-hex digit and bytes that are not UTF-8 all give nullopt, while an empty value
// decodes to an empty string.
TEST(DecodeRuleValue, Cases) {
  struct Case {
    const char* in;
    std::optional<std::string> want;
  } cases[] = {
      {"2E", "."},       {"2e", "."},         {"", ""},
      {"2", std::nullopt}, {"zz", std::nullopt}, {"ff", std::nullopt},  // ff is not UTF-8
      {"6162", "ab"},    {"c3a9", "\xC3\xA9"}, {"c3", std::nullopt},
      {"2g", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_rule_value(c.in), c.want) << c.in;
  // The same digits decode here: hex_decode gives raw bytes and leaves the UTF-8 test to
  // decode_rule_value.
  EXPECT_EQ(hex_decode("ff"), std::string("\xFF"));
}

TEST(HexEncode, LowerCaseTwoDigitsPerByte) {
  EXPECT_EQ(hex_encode("/home/u/Ab"), "2f686f6d652f752f4162");
  // The length is passed because a plain literal would end at its zero byte.
  EXPECT_EQ(hex_encode(std::string("\x00\xFF", 2)), "00ff");
  EXPECT_EQ(hex_encode(""), "");
}

TEST(RuleDisplayText, Cases) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"folder-starts:2e", ".*"},
      {"folder-name:6162", "ab"},
      {"file-name:612e747874", "a.txt"},
      {"literal-path:2f746d70", "/tmp"},
      {"literal-name:78", "x"},
      {"folder-name:zz", "folder-name:zz"},
      {"folder-starts:ff", "folder-starts:ff"},
      {"node_modules", "node_modules"},
      {"*.tmp", "*.tmp"},
      {"Folder-Name:6162", "Folder-Name:6162"},  // prefixes are compared exactly
  };
  for (const auto& c : cases) EXPECT_EQ(rule_display_text(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace nv
