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

// Regression: characters typed into the password field stayed in the
// layer's buffers (and in freed memory) after the field had taken them.
TEST(FrameInput, TypedCharactersAreZeroedOnceUsed) {
  auto all_zero = [](const char32_t* p, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
      if (p[i] != 0) return false;
    return true;
  };
  ImGuiIO io{};
  FrameInput in;
  for (char32_t c : std::u32string_view(U"hunter2-secret")) in.record_char(c);
  in.begin_frame_from(io);
  const std::u32string_view typed = in.typed();
  ASSERT_EQ(typed, U"hunter2-secret");
  const char32_t* kept = typed.data();
  const std::size_t n = typed.size();
  in.take_typed();  // the field took them
  EXPECT_TRUE(all_zero(kept, 0, n));

  // Characters nobody takes are zeroed when the next frame's come in.
  for (char32_t c : std::u32string_view(U"another-secret")) in.record_char(c);
  in.begin_frame_from(io);
  in.record_char(U'a');
  in.record_char(U'b');
  in.begin_frame_from(io);
  ASSERT_EQ(in.typed(), U"ab");
  ASSERT_EQ(in.typed().data(), kept) << "the buffer is kept, not given back";
  EXPECT_TRUE(all_zero(kept, 2, n));

  // The same for a frame handed over whole (begin_frame).
  in.begin_frame({}, U"passphrase-typed");
  in.begin_frame({});
  EXPECT_TRUE(in.typed().empty());
  EXPECT_TRUE(all_zero(kept, 0, n));
}

TEST(FrameInput, TheToolkitsQueueIsZeroedAfterTheFrame) {
  ImGuiIO io{};
  wipe_toolkit_typed(io);  // as the window does when it makes its context
  ASSERT_GE(io.InputQueueCharacters.Capacity, 256) << "room for typing without a reallocation";
  for (char c : std::string_view("s3cret")) io.InputQueueCharacters.push_back(static_cast<ImWchar>(c));
  const ImWchar* queue = io.InputQueueCharacters.Data;
  io.InputQueueCharacters.resize(0);  // what the toolkit does at the end of a frame
  wipe_toolkit_typed(io);
  EXPECT_EQ(io.InputQueueCharacters.Data, queue);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(queue[i], 0) << i;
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
