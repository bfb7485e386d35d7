// The setup window drawn in a headless frame: the first-run window cannot be
// closed, the Tools window can (as a cancel), and nothing is confirmed while
// nothing is chosen.
#include "ui/dialogs/setup/setup_window.h"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "kit/headless_context.h"
#include "ui/i18n/language.h"

namespace nv {
namespace {

class SetupWindow : public ::testing::Test {
 protected:
  void SetUp() override { set_ui_language(UiLanguage::english); }
  void TearDown() override { set_ui_language(UiLanguage::automatic); }

  SetupResult frame(IndexChoice& c) {
    toolkit.begin();
    SetupResult r = show_setup_window(c, BrowseHost{}, ServerListDrawContext{});
    toolkit.end();
    return r;
  }
  // Presses and releases the mouse at `at` over three frames; the last result.
  SetupResult click(IndexChoice& c, ImVec2 at) {
    ImGui::GetIO().MousePos = at;
    frame(c);
    ImGui::GetIO().MouseDown[0] = true;
    frame(c);
    ImGui::GetIO().MouseDown[0] = false;
    return frame(c);
  }
  static ImVec2 close_button(const ImGuiWindow& w) {
    return ImVec2(w.Pos.x + w.Size.x - ImGui::GetStyle().FramePadding.x - ImGui::GetFontSize() / 2,
                  w.Pos.y + w.TitleBarHeight() / 2);
  }

  kit::testing::HeadlessContext toolkit;
};

TEST_F(SetupWindow, FirstRunHasNoCloseButtonAndToolsCancelsByIt) {
  const HomeAndUserFolders no_home = home_with_user_folders_for(std::nullopt);
  IndexChoice first = index_choice_from_settings(default_settings(), {"/"}, /*first_run=*/true, no_home);
  EXPECT_EQ(frame(first).kind, SetupResult::Kind::still_open);
  ImGuiWindow* w = ImGui::FindWindowByName("###setup");
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->HasCloseButton);
  EXPECT_EQ(click(first, close_button(*w)).kind, SetupResult::Kind::still_open);

  IndexChoice tools = index_choice_from_settings(default_settings(), {"/"}, /*first_run=*/false, no_home);
  frame(tools);
  w = ImGui::FindWindowByName("###setup");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->HasCloseButton);
  EXPECT_EQ(click(tools, close_button(*w)).kind, SetupResult::Kind::cancelled);
}

}  // namespace
}  // namespace nv
