#include "kit/input/frame_input.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include "kit/headless_context.h"

namespace nv::kit {
namespace {

constexpr int kEnter = 257;
constexpr int kEscape = 256;
constexpr int kH = 72;

KeyPress press(int key, KeyMods mods = {}) { return {key, mods, false}; }

TEST(FrameInput, TakenKeyIsGoneForLaterReaders) {
  FrameInput in;
  in.begin_frame({press(kEnter), press(kEscape)});
  EXPECT_TRUE(in.pressed(kEnter));
  EXPECT_TRUE(in.take(kEnter));
  EXPECT_FALSE(in.pressed(kEnter));
  EXPECT_FALSE(in.take(kEnter));
  EXPECT_TRUE(in.pressed(kEscape));
  EXPECT_TRUE(in.any_press());  // the frame's presses stay visible as presses
}

TEST(FrameInput, TakenKeysComeBackNextFrame) {
  FrameInput in;
  in.begin_frame({press(kEnter)});
  in.take(kEnter);
  in.begin_frame({press(kEnter)});
  EXPECT_TRUE(in.pressed(kEnter));
}

TEST(FrameInput, FilterLooksOnlyAtWhatItNames) {
  FrameInput in;
  in.begin_frame({press(kEnter, {.ctrl = true}), press(kEscape, {.shift = true, .alt = true}),
                  press(kH, {.super = true})});
  EXPECT_FALSE(in.pressed(kEnter, kWithoutCommand));
  EXPECT_TRUE(in.pressed(kEscape, kWithoutCommand));  // Shift and Alt are not looked at
  EXPECT_FALSE(in.pressed(kH, kWithoutCommand));      // Super counts as the command key
  KeyFilter ctrl_only{KeyFilter::Need::held, KeyFilter::Need::not_held};
  EXPECT_TRUE(in.pressed(kEnter, ctrl_only));
  EXPECT_FALSE(in.take(kEnter, kWithoutCommand));
  EXPECT_TRUE(in.pressed(kEnter));  // a refused take leaves the press alone
}

TEST(FrameInput, TakeUsesUpEveryMatchingPress) {
  FrameInput in;
  in.begin_frame({press(kEnter), {kEnter, {}, true}, press(kEnter, {.ctrl = true})});
  EXPECT_TRUE(in.take(kEnter, kWithoutCommand));
  EXPECT_FALSE(in.pressed(kEnter, kWithoutCommand));
  EXPECT_TRUE(in.pressed(kEnter));  // the Ctrl+Enter press was not asked for
}

TEST(FrameInput, ReservationHidesKeysFromOthersForOneFrame) {
  FrameInput in;
  in.begin_frame({});
  in.reserve_next_frame(kEnter, kWithoutCommand, 7);
  EXPECT_FALSE(in.reserved(kEnter));  // holds from the next frame on

  in.begin_frame({press(kEnter), press(kEscape)});
  EXPECT_TRUE(in.reserved(kEnter));
  EXPECT_FALSE(in.pressed(kEnter));  // the program's own key handling runs first
  EXPECT_FALSE(in.take(kEnter, {}, 3));
  EXPECT_TRUE(in.pressed(kEscape));
  EXPECT_TRUE(in.take(kEnter, {}, 7));  // the owner still gets it

  in.begin_frame({press(kEnter)});  // not renewed: free again
  EXPECT_TRUE(in.pressed(kEnter));
}

TEST(FrameInput, ReservationKeepsOnlyThePressesItsFilterAccepts) {
  FrameInput in;
  in.begin_frame({});
  in.reserve_next_frame(kEnter, kWithoutCommand, 7);
  in.begin_frame({press(kEnter), press(kEnter, {.ctrl = true})});
  EXPECT_FALSE(in.pressed(kEnter, kWithoutCommand));
  KeyFilter with_ctrl{KeyFilter::Need::held};
  EXPECT_TRUE(in.take(kEnter, with_ctrl));  // Ctrl+Enter was never reserved
  EXPECT_TRUE(in.take(kEnter, kWithoutCommand, 7));
}

TEST(FrameInput, RecordedPressesAreKeptEvenWhenTheKeyIsAlreadyUp) {
  ImGuiIO io{};  // the toolkit reports no key down at all
  FrameInput in;
  in.record_press(kEscape, {}, false);
  in.begin_frame_from(io);
  EXPECT_TRUE(in.pressed(kEscape));
  in.begin_frame_from(io);  // nothing recorded since
  EXPECT_FALSE(in.any_press());
}

TEST(FrameInput, RecordedCharactersKeepTheirPlaceAmongPresses) {
  ImGuiIO io{};
  FrameInput in;
  in.record_char(U'a');
  in.record_press(kEnter, {}, false);
  in.record_char(U'\u0628');
  in.record_char(U'c');
  in.begin_frame_from(io);
  EXPECT_EQ(in.typed(), U"a\u0628c");
  ASSERT_EQ(in.presses().size(), 1u);
  EXPECT_EQ(in.presses()[0].typed_before, 1u);
  EXPECT_TRUE(in.press_available(0));
  in.take_press(0);
  EXPECT_FALSE(in.press_available(0));
  EXPECT_FALSE(in.pressed(kEnter));
  in.take_typed();
  EXPECT_TRUE(in.typed().empty());
  in.begin_frame_from(io);
  EXPECT_TRUE(in.typed().empty()) << "recorded characters are handed out once";
}

TEST(FrameInput, WithoutRecordingTheToolkitsCharactersComeFirst) {
  ImGuiIO io{};
  io.KeysDown[kEnter] = true;
  io.KeysDownDuration[kEnter] = 0.0f;
  io.InputQueueCharacters.push_back(static_cast<ImWchar>('x'));
  io.InputQueueCharacters.push_back(static_cast<ImWchar>(0xD83D));  // half of a pair: unusable
  FrameInput in;
  in.begin_frame_from(io);
  EXPECT_EQ(in.typed(), U"x\uFFFD");
  ASSERT_EQ(in.presses().size(), 1u);
  EXPECT_EQ(in.presses()[0].typed_before, 2u);
}

TEST(FrameInput, AReservedPressIsNotAvailableToOthers) {
  FrameInput in;
  in.begin_frame({});
  in.reserve_next_frame(kEnter, {}, 7);
  in.begin_frame({press(kEnter)});
  EXPECT_FALSE(in.press_available(0));
  EXPECT_TRUE(in.press_available(0, 7));
  EXPECT_FALSE(in.press_available(1));
}

TEST(FrameInput, WithoutRecordingReadsTheToolkitsPresses) {
  ImGuiIO io{};
  io.KeysDown[kEnter] = true;
  io.KeysDownDuration[kEnter] = 0.0f;
  io.KeysDown[kH] = true;
  io.KeysDownDuration[kH] = 0.5f;  // held since earlier: no press (no context for repeats)
  io.KeyCtrl = true;
  FrameInput in;
  in.begin_frame_from(io);
  ASSERT_EQ(in.presses().size(), 1u);
  EXPECT_EQ(in.presses()[0].key, kEnter);
  EXPECT_TRUE(in.presses()[0].mods.ctrl);
}

TEST(FrameInput, EachContextHasItsOwnLayerStartedOncePerFrame) {
  testing::HeadlessContext a;
  testing::HeadlessContext b;
  a.begin();
  frame_input().reserve_next_frame(kEnter, {}, 1);
  a.end();
  b.begin();
  b.end();

  a.begin();
  EXPECT_TRUE(frame_input().reserved(kEnter));  // started anew for this frame on first use
  frame_input().reserve_next_frame(kEnter, {}, 1);
  EXPECT_TRUE(frame_input().reserved(kEnter));  // and not again within it
  a.end();
  b.begin();
  EXPECT_FALSE(frame_input().reserved(kEnter));
  b.end();
  forget_frame_input(a.context());
  forget_frame_input(b.context());
}

}  // namespace
}  // namespace nv::kit
