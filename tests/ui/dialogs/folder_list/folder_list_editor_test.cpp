// The list editor drawn in a headless ImGui context and driven as a user
// would: clicking a row selects it, typing into the entry and pressing Enter
// adds it, "Browse folders..." waits for the chooser while frames go on, and
// the answer lands in the list that asked.
#include "ui/dialogs/folder_list/folder_list_editor.h"

#include <imgui.h>

#include <gtest/gtest.h>

#include "kit/input/frame_input.h"
#include "support/hand_chooser.h"
#include "ui/i18n/language_scope.h"
#include "ui/text/imgui_fixture.h"

namespace nv {
namespace {

using kit::KeyPress;
using testing::HandChooser;

constexpr int kEnter = 257;

class FolderListEditorTest : public ::testing::Test {
 protected:
  FolderListEditorTest() { ImGui::GetIO().KeyMap[ImGuiKey_Enter] = kEnter; }
  ~FolderListEditorTest() override { kit::forget_frame_input(ImGui::GetCurrentContext()); }

  // One frame; the mouse at `mouse`, its button held when `down`.
  void frame(std::vector<KeyPress> presses = {}, std::u32string typed = {}, ImVec2 mouse = {-1, -1},
             bool down = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = mouse;
    io.MouseDown[0] = down;
    im.frame([&] {
      kit::frame_input().begin_frame(std::move(presses), std::move(typed));
      FolderListRefs list{items, selection, message, nullptr};
      folder_list_editor("excl", list, entry, "node_modules", BrowseHost{&chooser, {}, {}}, browse);
    });
  }
  void click(ImVec2 at) {
    frame({}, {}, at, false);
    frame({}, {}, at, true);
    frame({}, {}, at, false);
  }
  // Where the frame's rows and the entry field lie (window padding 8, frame
  // margin 4, rows one text line apart plus the item spacing).
  ImVec2 row(int index) const {
    const float line = ImGui::GetTextLineHeight() + ImGui::GetStyle().ItemSpacing.y;
    return ImVec2(60, 8 + 4 + line * index + ImGui::GetTextLineHeight() / 2);
  }
  ImVec2 entry_field() const { return ImVec2(60, 8 + 70 + 8 + ImGui::GetStyle().ItemSpacing.y + 8); }

  testing::LanguageScope english{UiLanguage::english};
  testing::ImGuiFixture im;
  HandChooser chooser;
  std::optional<FolderBrowse> browse;
  std::vector<std::string> items{"/a", "/b"};
  std::optional<std::size_t> selection;
  std::string message;
  std::string entry;
};

TEST_F(FolderListEditorTest, ClickSelectsTypeAndEnterAdds) {
  frame();
  frame();  // new areas settle in their first frame
  click(row(1));
  EXPECT_EQ(selection, 1u);

  click(entry_field());
  frame({}, U"/tmp/");
  EXPECT_EQ(entry, "/tmp/");
  frame({KeyPress{kEnter, {}, false, 0}});
  EXPECT_EQ(items, (std::vector<std::string>{"/a", "/b", "/tmp"}));
  EXPECT_EQ(entry, "");
  EXPECT_EQ(selection, 1u) << "an addition keeps the selection";
}

TEST_F(FolderListEditorTest, BrowseAnswerLandsInTheListThatAsked) {
  // The chooser's answer is taken in a later frame; frames go on meanwhile.
  ASSERT_TRUE(start_folder_browse(browse, BrowseHost{&chooser, {}, {}}, "excl"));
  frame();
  frame();
  EXPECT_TRUE(browse.has_value());
  chooser.last->give(ChooserAnswer{ChooserOutcome::chosen, "/", {}});
  frame();
  EXPECT_FALSE(browse.has_value());
  EXPECT_EQ(items, (std::vector<std::string>{"/a", "/b", "/"}));

  // An answer meant for another field stays for it.
  ASSERT_TRUE(start_folder_browse(browse, BrowseHost{&chooser, {}, {}}, "index_folder"));
  chooser.last->give(ChooserAnswer{ChooserOutcome::chosen, "/elsewhere", {}});
  frame();
  EXPECT_TRUE(browse.has_value());
  EXPECT_EQ(items.size(), 3u);
}

}  // namespace
}  // namespace nv
