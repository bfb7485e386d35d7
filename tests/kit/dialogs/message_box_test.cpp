#include "kit/dialogs/message_box.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <set>

#include "kit/headless_context.h"
#include "kit/input/frame_input.h"

namespace nv::kit {
namespace {

constexpr int kEnter = 257;
constexpr int kKeypadEnter = 335;
constexpr int kEscape = 256;

// Drives a message box through headless frames.
class MessageBoxFrames : public ::testing::Test {
 protected:
  MessageBoxFrames() {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Enter] = kEnter;
    io.KeyMap[ImGuiKey_KeyPadEnter] = kKeypadEnter;
    io.KeyMap[ImGuiKey_Escape] = kEscape;
  }
  ~MessageBoxFrames() override { forget_frame_input(ui.context()); }

  static MessageBox ok_cancel(bool left_to_right = true) {
    MessageBox box(MessageIcon::Warning, "Exclude source root?", "Excluding /home hides an entire source. Continue?",
                   {{"OK", ButtonKind::Accept}, {"Cancel", ButtonKind::Cancel}});
    box.default_button = 1;
    box.left_to_right = left_to_right;
    return box;
  }

  // One frame with these key presses; `before` runs ahead of the box, where the
  // program's own key handling would.
  MessageChoice frame(MessageBox& box, std::vector<KeyPress> keys = {}, std::function<void()> before = {}) {
    ImGui::SetCurrentContext(ui.context());
    for (const KeyPress& k : keys) frame_input().record_press(k.key, k.mods, k.repeat);  // from the key callback
    ui.begin();
    if (before) before();
    MessageChoice c = box.show();
    ui.end();
    return c;
  }

  ImGuiWindow* box_window(const MessageBox& box) {
    char name[40];
    std::snprintf(name, sizeof name, "##nv_message_box_%08X", box.id);
    return ImGui::FindWindowByName(name);
  }

  testing::HeadlessContext ui;
};

KeyPress key(int k, KeyMods mods = {}) { return {k, mods, false}; }

TEST_F(MessageBoxFrames, ConstructionTakesTheTitleForItsId) {
  MessageBox a = ok_cancel();
  MessageBox b(MessageIcon::Error, "Exclude source root?", "other", {});
  EXPECT_EQ(a.id, b.id);
  EXPECT_NE(a.id, MessageBox(MessageIcon::Error, "Other", "", {}).id);
  EXPECT_EQ(b.width, 380.0f);
  EXPECT_TRUE(b.left_to_right);
  EXPECT_FALSE(b.default_button.has_value());
}

TEST_F(MessageBoxFrames, NothingChosenWithoutInput) {
  MessageBox box = ok_cancel();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(frame(box).chosen()) << i;
  ASSERT_NE(box_window(box), nullptr);
  // 380 of content plus 18 on each side.
  EXPECT_EQ(box_window(box)->Size.x, 416.0f);
}

TEST_F(MessageBoxFrames, AsksForFramesUntilTheBackdropIsDark) {
  // The toolkit fades the backdrop in only while frames are drawn; a window
  // that sleeps between inputs would stay almost undimmed.
  MessageBox box = ok_cancel();
  EXPECT_TRUE(frame(box).wants_frame);
  int frames = 1;
  while (frame(box).wants_frame && frames < 100) ++frames;
  // 60 frames a second, a fade of 1/6 s.
  EXPECT_GE(frames, 9);
  EXPECT_LE(frames, 12);
  EXPECT_EQ(ImGui::GetCurrentContext()->DimBgRatio, 1.0f);
  EXPECT_FALSE(frame(box).wants_frame);
}

// The colours the vertices of the box's window were painted with.
std::set<ImU32> colours_of(ImGuiWindow* window) {
  std::set<ImU32> out;
  for (const ImDrawVert& v : window->DrawList->VtxBuffer) out.insert(v.col);
  return out;
}

TEST_F(MessageBoxFrames, TitleInTheStrongColourMessageInTheNormalOne) {
  for (bool dark : {true, false}) {
    ImGui::SetCurrentContext(ui.context());
    // Text a little off white or black, as the program's themes have it.
    if (dark) {
      ImGui::StyleColorsDark();
      ImGui::GetStyle().Colors[ImGuiCol_Text] = ImVec4(225 / 255.0f, 225 / 255.0f, 225 / 255.0f, 1.0f);
    } else {
      ImGui::StyleColorsLight();
      ImGui::GetStyle().Colors[ImGuiCol_Text] = ImVec4(30 / 255.0f, 30 / 255.0f, 30 / 255.0f, 1.0f);
    }
    const ImU32 strong = dark ? IM_COL32(255, 255, 255, 255) : IM_COL32(0, 0, 0, 255);
    EXPECT_EQ(message_title_colour(), strong) << dark;
    EXPECT_EQ(message_text_colour(), ImGui::GetColorU32(ImGuiCol_Text)) << dark;
    MessageBox box = ok_cancel();
    for (int i = 0; i < 3; ++i) frame(box);  // an auto-sized window shows from its second frame
    ASSERT_NE(box_window(box), nullptr);
    const std::set<ImU32> colours = colours_of(box_window(box));
    EXPECT_TRUE(colours.contains(strong)) << dark;
    EXPECT_TRUE(colours.contains(ImGui::GetColorU32(ImGuiCol_Text))) << dark;
  }
}

TEST_F(MessageBoxFrames, EnterChoosesTheDefaultCancel) {
  MessageBox box = ok_cancel();
  frame(box);
  MessageChoice c = frame(box, {key(kEnter)});
  ASSERT_TRUE(c.chosen());
  EXPECT_EQ(c.index, 1u);
  EXPECT_EQ(c.kind, static_cast<std::uint8_t>(ButtonKind::Cancel));
}

TEST_F(MessageBoxFrames, KeypadEnterCountsAsEnter) {
  MessageBox box = ok_cancel();
  box.default_button.reset();
  frame(box);
  MessageChoice c = frame(box, {key(kKeypadEnter)});
  ASSERT_TRUE(c.chosen());
  EXPECT_EQ(c.index, 0u);
}

TEST_F(MessageBoxFrames, EscapeAndEnterTogetherChooseCancel) {
  MessageBox box = ok_cancel();
  box.default_button.reset();
  frame(box);
  MessageChoice c = frame(box, {key(kEnter), key(kEscape)});
  ASSERT_TRUE(c.chosen());
  EXPECT_EQ(c.index, 1u);
}

TEST_F(MessageBoxFrames, KeysWithCtrlAreLeftAlone) {
  MessageBox box = ok_cancel();
  frame(box);
  EXPECT_FALSE(frame(box, {key(kEnter, {.ctrl = true})}).chosen());
  EXPECT_TRUE(frame_input().pressed(kEnter));  // still there for whoever wants Ctrl+Enter
}

TEST_F(MessageBoxFrames, TheProgramNeverSeesTheBoxsKeys) {
  MessageBox box = ok_cancel();
  frame(box);
  bool program_saw_enter = true;
  MessageChoice c = frame(box, {key(kEnter)}, [&] { program_saw_enter = frame_input().take(kEnter); });
  EXPECT_FALSE(program_saw_enter);
  ASSERT_TRUE(c.chosen());
  // Once answered the box no longer holds the keys.
  frame_input().record_press(kEnter, {}, false);
  ui.begin();
  EXPECT_TRUE(frame_input().pressed(kEnter));
  ui.end();
}

TEST_F(MessageBoxFrames, ClickOnOkChoosesOkDespiteTheDefault) {
  for (bool ltr : {true, false}) {
    MessageBox box = ok_cancel(ltr);
    frame(box);
    frame(box);
    ImGuiWindow* w = box_window(box);
    ASSERT_NE(w, nullptr);
    // OK is the rightmost button left to right and the leftmost mirrored.
    const float inner_left = w->Pos.x + 18.0f;
    const float inner_right = w->Pos.x + w->Size.x - 18.0f;
    const float x = ltr ? inner_right - 10.0f : inner_left + 10.0f;
    const float y = w->Pos.y + w->Size.y - 18.0f - 10.0f;
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(x, y);
    frame(box);  // hover first
    io.MouseDown[0] = true;
    EXPECT_FALSE(frame(box).chosen());
    io.MouseDown[0] = false;
    MessageChoice c = frame(box);
    ASSERT_TRUE(c.chosen()) << (ltr ? "ltr" : "rtl");
    EXPECT_EQ(c.index, 0u) << (ltr ? "ltr" : "rtl");
    EXPECT_EQ(c.kind, static_cast<std::uint8_t>(ButtonKind::Accept));
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    frame(box);  // the answered box was closed; a later show opens it anew
  }
}

TEST_F(MessageBoxFrames, BoxWithoutButtonsStaysOpen) {
  MessageBox box(MessageIcon::Information, "Working", "Please wait", {});
  frame(box);
  EXPECT_FALSE(frame(box, {key(kEnter), key(kEscape)}).chosen());
}

}  // namespace
}  // namespace nv::kit
