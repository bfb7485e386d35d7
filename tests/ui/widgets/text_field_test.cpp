// The single-line field in a headless ImGui context, driven with synthetic
// keys and typed characters through the kit's per-frame input.
#include "ui/widgets/text_field.h"

#include <imgui.h>

#include <gtest/gtest.h>

#include "kit/input/frame_input.h"
#include "ui/i18n/language_scope.h"
#include "ui/text/imgui_fixture.h"

namespace nv {
namespace {

using kit::KeyMods;
using kit::KeyPress;

// GLFW's key numbers, as the program's window reports them.
enum Key : int {
  kA = 65, kC = 67, kV = 86, kX = 88,
  kEnter = 257, kBackspace = 259, kDelete = 261,
  kRight = 262, kLeft = 263, kHome = 268, kEnd = 269,
};

const std::string kSalam = "\u0633\u0644\u0627\u0645";  // سلام

class TextFieldTest : public ::testing::Test {
 protected:
  TextFieldTest() {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_A] = kA;
    io.KeyMap[ImGuiKey_C] = kC;
    io.KeyMap[ImGuiKey_V] = kV;
    io.KeyMap[ImGuiKey_X] = kX;
    io.KeyMap[ImGuiKey_Enter] = kEnter;
    io.KeyMap[ImGuiKey_Backspace] = kBackspace;
    io.KeyMap[ImGuiKey_Delete] = kDelete;
    io.KeyMap[ImGuiKey_RightArrow] = kRight;
    io.KeyMap[ImGuiKey_LeftArrow] = kLeft;
    io.KeyMap[ImGuiKey_Home] = kHome;
    io.KeyMap[ImGuiKey_End] = kEnd;
  }
  ~TextFieldTest() override { kit::forget_frame_input(ImGui::GetCurrentContext()); }

  // One frame with these presses and typed characters; `before` runs first
  // (another reader of the frame's keys).
  TextFieldResponse frame(std::vector<KeyPress> presses = {}, std::u32string typed = {},
                          const std::function<void()>& before = {}) {
    TextFieldResponse out;
    im.frame([&] {
      kit::frame_input().begin_frame(std::move(presses), std::move(typed));
      if (before) before();
      ImGui::SetCursorScreenPos(ImVec2(10, 10));
      TextFieldOptions options;
      options.width = 300;
      options.take_focus = focus_next;
      options.leave_on_enter = leave_on_enter;
      focus_next = false;
      out = text_field("search_box", text, options);
      id = ImGui::GetID("search_box");
    });
    return out;
  }
  static KeyPress key(int k, KeyMods mods = {}, std::size_t typed_before = 0) { return {k, mods, false, typed_before}; }
  static KeyPress shift(int k) { return key(k, {.shift = true}); }
  static KeyPress ctrl(int k) { return key(k, {.ctrl = true}); }
  std::string clipboard() const { return ImGui::GetClipboardText(); }

  testing::ImGuiFixture im;
  std::string text;
  bool focus_next = true;
  bool leave_on_enter = false;
  ImGuiID id = 0;
};

TEST_F(TextFieldTest, TypingLatinAndArabicInTheOrderTheyCame) {
  TextFieldResponse r = frame({}, U"ab");
  EXPECT_TRUE(r.focused);
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(text, "ab");
  EXPECT_TRUE(text_field_has_focus(id));
  // "c", Backspace, then Arabic, all within one frame.
  r = frame({key(kBackspace, {}, 1)}, U"c\u0633\u0644\u0627\u0645");
  EXPECT_EQ(text, "ab" + kSalam);
  r = frame();
  EXPECT_FALSE(r.changed);
}

TEST_F(TextFieldTest, MovingAndSelectingAcrossADirectionChange) {
  frame({}, U"abc\u0633\u0644\u0627\u0645");
  ASSERT_EQ(text, "abc" + kSalam);
  // Home, then three steps to the right: after "c" on the screen, which is
  // the end of the text (the Arabic word stands to the right of it, read from
  // its right end).
  frame({key(kHome), key(kRight), key(kRight), key(kRight)});
  frame({shift(kRight), shift(kRight)});
  frame({ctrl(kC)});
  EXPECT_EQ(clipboard(), "\u0627\u0645") << "the last two letters, the left end of the Arabic word";
  frame({ctrl(kX)});
  EXPECT_EQ(text, "abc\u0633\u0644");
  EXPECT_EQ(clipboard(), "\u0627\u0645");
  frame({key(kEnd), ctrl(kV)});
  EXPECT_EQ(text, "abc" + kSalam);

  // Four steps right end at the right edge of the word's last letter (meem,
  // at its left end); Shift+Left selects that letter.
  frame({key(kHome), key(kRight), key(kRight), key(kRight), key(kRight), shift(kLeft)});
  frame({ctrl(kC)});
  EXPECT_EQ(clipboard(), "\u0645");
}

TEST_F(TextFieldTest, SelectAllCutPasteDelete) {
  frame({}, U"hello world");
  frame({ctrl(kA), ctrl(kC)});
  EXPECT_EQ(clipboard(), "hello world");
  frame({key(kHome), key(kDelete), key(kEnd), key(kBackspace)});
  EXPECT_EQ(text, "ello worl");
  ImGui::SetClipboardText("pasted\nline");
  frame({ctrl(kA), ctrl(kV)});
  EXPECT_EQ(text, "pasted line") << "a line break pasted becomes a space";
  frame({ctrl(kA), ctrl(kX)});
  EXPECT_EQ(text, "");
  EXPECT_EQ(clipboard(), "pasted line");
}

TEST_F(TextFieldTest, KeysTakenByAnEarlierReaderNeverReachTheField) {
  frame({}, U"abc");
  bool seen_by_later = true;
  frame({key(kBackspace), key(kEnter)}, {}, [] { kit::frame_input().take(kBackspace); });
  EXPECT_EQ(text, "abc");
  // What the field uses is gone for readers after it; what it does not use stays.
  im.frame([&] {
    kit::frame_input().begin_frame({key(kBackspace), key(kEnter)});
    ImGui::SetCursorScreenPos(ImVec2(10, 10));
    TextFieldOptions plain;
    plain.width = 300;
    text_field("search_box", text, plain);
    seen_by_later = kit::frame_input().pressed(kBackspace);
    EXPECT_TRUE(kit::frame_input().pressed(kEnter));
  });
  EXPECT_FALSE(seen_by_later);
  EXPECT_EQ(text, "ab");
}

// A dialog's entry field commits on Enter: the field gives the focus up and
// says so in that frame only; without the option Enter stays with the window.
TEST_F(TextFieldTest, EnterLeavesTheFieldOnlyWhenAsked) {
  frame({}, U"ab");
  TextFieldResponse r = frame({key(kEnter)});
  EXPECT_TRUE(r.focused);
  EXPECT_FALSE(r.entered);

  leave_on_enter = true;
  // "c" typed before Enter in the same frame still lands; Enter is used up.
  bool enter_left_for_later = true;
  im.frame([&] {
    kit::frame_input().begin_frame({key(kEnter, {}, 1)}, U"c");
    ImGui::SetCursorScreenPos(ImVec2(10, 10));
    TextFieldOptions leaving;
    leaving.width = 300;
    leaving.leave_on_enter = true;
    r = text_field("search_box", text, leaving);
    enter_left_for_later = kit::frame_input().pressed(kEnter);
  });
  EXPECT_EQ(text, "abc");
  EXPECT_TRUE(r.entered);
  EXPECT_TRUE(r.lost_focus);
  EXPECT_FALSE(r.focused);
  EXPECT_FALSE(enter_left_for_later);
  r = frame({key(kEnter)});
  EXPECT_FALSE(r.entered) << "Enter without the focus is not the field's";
  EXPECT_FALSE(r.lost_focus);
}

TEST_F(TextFieldTest, WithoutTheFocusNothingIsTyped) {
  focus_next = false;
  TextFieldResponse r = frame({}, U"abc");
  EXPECT_FALSE(r.focused);
  EXPECT_EQ(text, "");
  EXPECT_FALSE(text_field_has_focus(id));
}

TEST_F(TextFieldTest, TextSetFromOutsidePutsTheCursorAtItsEnd) {
  frame({}, U"abc");
  text = "picked entry";
  frame({}, U"!");
  EXPECT_EQ(text, "picked entry!");
}

TEST_F(TextFieldTest, ClicksPlaceTheCursorAndDoubleClicksSelectAWord) {
  frame({}, U"hello world");
  ImGuiIO& io = ImGui::GetIO();
  const auto click = [&](float x) {
    io.MousePos = ImVec2(x, 20);
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    frame();
  };
  // Far to the right of the text: the end; then type there.
  click(290);
  frame({}, U"!");
  EXPECT_EQ(text, "hello world!");
  // A double click on the first word selects it.
  click(20);
  click(20);
  frame({ctrl(kC)});
  EXPECT_EQ(clipboard(), "hello");
  // Dragging from the start selects as the pointer moves.
  frame({key(kEnd)});
  io.MousePos = ImVec2(12, 20);
  io.MouseDown[0] = true;
  io.MouseDoubleClickTime = 0.0f;  // no double click this time
  frame();
  io.MousePos = ImVec2(400, 20);
  frame();
  io.MouseDown[0] = false;
  frame({ctrl(kC)});
  EXPECT_EQ(clipboard(), "hello world!");
}

TEST_F(TextFieldTest, AClickElsewhereTakesTheFocusAwayButNotInTheCompanion) {
  frame({}, U"abc");
  ImGuiIO& io = ImGui::GetIO();
  const auto click_at = [&](ImVec2 at, std::optional<ImRect> companion) {
    TextFieldResponse r;
    io.MousePos = at;
    io.MouseDown[0] = true;
    im.frame([&] {
      ImGui::SetCursorScreenPos(ImVec2(10, 10));
      TextFieldOptions o;
      o.width = 300;
      o.companion = companion;
      r = text_field("search_box", text, o);
    });
    io.MouseDown[0] = false;
    frame();
    return r;
  };
  TextFieldResponse r = click_at(ImVec2(100, 100), ImRect(ImVec2(10, 40), ImVec2(310, 200)));
  EXPECT_TRUE(r.focused) << "the list under the field";
  r = click_at(ImVec2(500, 500), ImRect(ImVec2(10, 40), ImVec2(310, 200)));
  EXPECT_FALSE(r.focused);
  EXPECT_TRUE(r.lost_focus);
}

TEST_F(TextFieldTest, ArabicInterfaceShowsArabicTextFromTheRight) {
  testing::LanguageScope lang(UiLanguage::arabic);
  frame({}, U"\u0633\u0644\u0627\u0645");
  // Typing goes on at the end of the text (the left end of the Arabic word).
  frame({key(kEnd)}, U"\u0628");
  EXPECT_EQ(text, kSalam + "\u0628");
  frame({key(kRight), key(kRight), key(kBackspace)});
  EXPECT_EQ(text, "\u0633\u0644\u0645\u0628") << "two steps right from the end delete the alef";
}

}  // namespace
}  // namespace nv
