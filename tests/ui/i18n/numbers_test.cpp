/*
 * Checks the grouping of digits by commas and the count lines that use it. The lines follow the
 * process-wide language, so each count test sets its own first.
 */
#include "ui/i18n/numbers.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "ui/i18n/language.h"

namespace nv {
namespace {

TEST(GroupThousands, GroupsOfThreeFromTheRight) {
  // The first group may be shorter than three: the 20 digits of UINT64_MAX start with "18" and
  // take six commas.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {12345, "12,345"},
      {100000, "100,000"},
      {1234567, "1,234,567"},
      {UINT64_MAX, "18,446,744,073,709,551,615"},
  };
  for (const auto& [value, want] : cases) EXPECT_EQ(group_thousands(value), want) << value;
}

TEST(CountTexts, EnglishForms) {
  set_ui_language(UiLanguage::english);
  EXPECT_EQ(format_object_count(1), "1 object");
  EXPECT_EQ(format_object_count(0), "0 objects");
  EXPECT_EQ(format_object_count(1234), "1,234 objects");
  EXPECT_EQ(format_selected_count(1), "1 object selected");
  EXPECT_EQ(format_selected_count(0), "0 objects selected");
  EXPECT_EQ(format_selected_count(1234), "1,234 objects selected");
}

TEST(CountTexts, ArabicFormsKeepWesternGroupedDigits) {
  set_ui_language(UiLanguage::arabic);
  // One is written in words without a digit; 0 and 1,234 share the other form.
  EXPECT_EQ(format_object_count(1), "عنصر واحد");
  EXPECT_EQ(format_object_count(0), "0 من العناصر");
  EXPECT_EQ(format_selected_count(1234), "1,234 من العناصر محددة");
  set_ui_language(UiLanguage::english);
}

}  // namespace
}  // namespace nv
