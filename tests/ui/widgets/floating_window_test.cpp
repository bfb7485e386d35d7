// The title of a floating window starts at the reading direction's edge and,
// right to left, keeps clear of the close button (About in Arabic had its
// title against it).
#include "ui/widgets/floating_window.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

TEST(FloatingWindow, TitleStartsAtTheReadingEdgeClearOfTheCloseButton) {
  struct Case {
    float close, title;
    bool rtl;
    float want;
  } cases[] = {
      {20, 100, false, 4},   // left to right: at the left edge
      {20, 100, true, 272},  // 400 - 4 - 20 - 4 - 100: a padding between title and close button
      {0, 100, true, 296},   // no close button: only the edge padding
      {20, 500, true, 4},    // too long: from the left edge, never past it
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(window_title_x(0, 400, 4, c.close, c.title, c.rtl), c.want) << c.close << " " << c.title;
}

}  // namespace
}  // namespace nv
