#include "ui/shell/key_release_hold.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

TEST(KeyReleaseHold, TapBetweenFramesIsReleasedAfterTheNextFrame) {
  KeyReleaseHold hold;
  hold.pressed(65);
  EXPECT_TRUE(hold.hold_release({65, 38, 0}));
  hold.frame_started();  // this frame sees the key down
  auto held = hold.take_held();
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].key, 65);
  EXPECT_EQ(held[0].scancode, 38);
  EXPECT_TRUE(hold.take_held().empty());
}

TEST(KeyReleaseHold, ReleaseOfAKeySeenDownPassesAtOnce) {
  KeyReleaseHold hold;
  hold.pressed(65);
  hold.frame_started();
  EXPECT_FALSE(hold.hold_release({65, 38, 0}));
  EXPECT_TRUE(hold.take_held().empty());
}

TEST(KeyReleaseHold, OnlyTheTappedKeyIsHeld) {
  KeyReleaseHold hold;
  hold.pressed(65);
  EXPECT_FALSE(hold.hold_release({66, 0, 0}));  // pressed in an earlier frame
  EXPECT_TRUE(hold.hold_release({65, 0, 0}));
}

TEST(KeyReleaseHold, RepeatedTapsStayInOrder) {
  KeyReleaseHold hold;
  hold.pressed(65);
  EXPECT_TRUE(hold.hold_release({65, 1, 0}));
  hold.frame_started();
  // Pressed again after the frame started, released before the next one: held
  // behind the first release.
  hold.pressed(65);
  EXPECT_TRUE(hold.hold_release({65, 2, 0}));
  auto held = hold.take_held();
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0].scancode, 1);
  EXPECT_EQ(held[1].scancode, 2);
}

}  // namespace
}  // namespace nv
