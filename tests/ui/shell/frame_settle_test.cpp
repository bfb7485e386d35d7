// Frames that change what the toolkit shows ask for one more, with the
// pointer still: a menu closed by a click disappears, a popup opened by one
// appears, and an idle window asks for nothing.
#include "ui/shell/frame_settle.h"

#include <imgui.h>

#include <gtest/gtest.h>

#include <string>

#include "ui/text/imgui_fixture.h"

namespace nv {
namespace {

// A button that opens a popup holding one menu entry, driven like the run
// loop drives it: a frame for each input, then frames for as long as the
// settler asks.
struct MenuWindow {
  testing::ImGuiFixture im;
  FrameSettler settler;
  ImVec2 button_center, entry_center;
  bool popup_drawn = false;  // in the last frame
  int chosen = 0;

  void frame() {
    popup_drawn = false;
    im.frame([&] {
      if (ImGui::Button("Tools")) ImGui::OpenPopup("tools");
      button_center = center();
      if (ImGui::BeginPopup("tools")) {
        popup_drawn = true;
        if (ImGui::MenuItem("Preferences...")) ++chosen;
        entry_center = center();
        ImGui::EndPopup();
      }
    });
  }
  static ImVec2 center() {
    ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    return ImVec2((a.x + b.x) / 2, (a.y + b.y) / 2);
  }
  // One frame for an input, then the frames the settler asks for; returns
  // how many frames were drawn in all.
  int input_then_settle() {
    frame();
    int frames = 1;
    bool more = settler.after_frame(ImGui::GetCurrentContext(), true);
    while (more && frames < 20) {
      frame();
      ++frames;
      more = settler.after_frame(ImGui::GetCurrentContext(), false);
    }
    return frames;
  }
  // A press and a release that arrived together: the release lands in the
  // frame after the press, and nothing more comes.
  int click(ImVec2 at) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    io.MouseDown[0] = true;
    int frames = input_then_settle();
    io.MouseDown[0] = false;
    return frames + input_then_settle();
  }
};

TEST(FrameSettle, AClickedMenuEntryClosesItsMenuOnScreenWithThePointerStill) {
  MenuWindow w;
  ImGui::GetIO().MousePos = ImVec2(-1, -1);
  w.input_then_settle();
  ASSERT_FALSE(w.settler.after_frame(ImGui::GetCurrentContext(), false)) << "idle asks for nothing";

  // The button opens the popup: it is on screen when the frames stop.
  const int open_frames = w.click(w.button_center);
  EXPECT_TRUE(w.popup_drawn);
  EXPECT_LE(open_frames, 8);

  // The entry acts once, and the popup is gone from the last frame drawn.
  w.click(w.entry_center);
  EXPECT_EQ(w.chosen, 1);
  EXPECT_FALSE(w.popup_drawn);
  w.frame();
  EXPECT_FALSE(w.settler.after_frame(ImGui::GetCurrentContext(), false)) << "settled: no more frames";
}

TEST(FrameSettle, AStateThatNeverSettlesGetsABoundedNumberOfFrames) {
  testing::ImGuiFixture im;
  FrameSettler settler;
  int frame = 0;
  auto draw = [&] {
    ++frame;
    im.frame([&] {
      // A new window every frame: the screen never settles.
      ImGui::Begin(("window " + std::to_string(frame)).c_str());
      ImGui::End();
    });
  };
  draw();
  EXPECT_TRUE(settler.after_frame(ImGui::GetCurrentContext(), true));
  int settle_frames = 0;
  for (;;) {
    draw();
    if (!settler.after_frame(ImGui::GetCurrentContext(), false)) break;
    ASSERT_LT(++settle_frames, 100);
  }
  EXPECT_EQ(settle_frames, kMaxSettleFrames - 1);
  // Input starts the count again.
  draw();
  EXPECT_TRUE(settler.after_frame(ImGui::GetCurrentContext(), true));
}

}  // namespace
}  // namespace nv
