/*
 * Checks that neutralizing bidi controls keeps a string's length in bytes, and which controls each
 * formatting policy counts as neutral: program text excepts two of the isolates, names and paths
 * none of them.
 */
#include "kit/text/bidi_controls.h"

#include <gtest/gtest.h>

#include "kit/text/spoof_names.h"

namespace nv {
namespace {

TEST(BidiControls, NeutralizeKeepsByteOffsets) {
  for (const auto& name : testing::kSpoofNames) {
    std::string safe = neutralize_bidi_controls(name);
    EXPECT_EQ(safe.size(), name.size()) << name;
    EXPECT_EQ(safe.find("\xE2\x80\xAE"), std::string::npos);
  }
  // Both characters take three bytes in UTF-8, so the text stays five bytes long and b stays at
  // offset 4.
  EXPECT_EQ(neutralize_bidi_controls("a\u202Eb"), "a\u2060b");
  EXPECT_EQ(neutralize_bidi_controls("plain"), "plain");
  EXPECT_EQ(neutralize_bidi_controls("\xFF"), "\xFF");  // other bytes pass through
}

TEST(BidiControls, PolicyTable) {
  for (char32_t cp = 0x202A; cp <= 0x202E; ++cp) {
    EXPECT_TRUE(formatting_is_neutral(cp, FormattingPolicy::kProgramText));
    EXPECT_TRUE(formatting_is_neutral(cp, FormattingPolicy::kNameOrPath));
  }
  // U+2066 (LRI) and U+2069 (PDI) differ by policy, so one range check over the four isolates
  // would fail here.
  EXPECT_FALSE(formatting_is_neutral(0x2066, FormattingPolicy::kProgramText));
  EXPECT_FALSE(formatting_is_neutral(0x2069, FormattingPolicy::kProgramText));
  EXPECT_TRUE(formatting_is_neutral(0x2067, FormattingPolicy::kProgramText));
  EXPECT_TRUE(formatting_is_neutral(0x2068, FormattingPolicy::kProgramText));
  for (char32_t cp = 0x2066; cp <= 0x2069; ++cp)
    EXPECT_TRUE(formatting_is_neutral(cp, FormattingPolicy::kNameOrPath));
  EXPECT_FALSE(formatting_is_neutral(0x200F, FormattingPolicy::kNameOrPath));  // RLM is a letter-like mark
}

}  // namespace
}  // namespace nv
