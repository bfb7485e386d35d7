// The Advanced Search window in the frame: drawn while open, closed by its
// close button without running anything, and a result run as a typed search.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "kit/headless_context.h"
#include "ui/actions/apply_command.h"
#include "ui/dialogs/advanced_search/search_guide.h"
#include "ui/panels/dialog_steps.h"
#include "ui/state/fake_host.h"
#include "ui/state/main_app.h"

namespace nv {
namespace {

// Runs the Advanced Search dialog through headless ImGui frames and hands its results to the main
// search state. Each call to frame() draws one complete frame, so input written to ImGui between
// two calls takes effect in the next one. The tests of results call run_advanced_search_result
// directly and draw nothing.
class AdvancedSearchStep : public ::testing::Test {
 protected:
  void frame() {
    toolkit.begin();
    run_dialog_steps(app, host);
    toolkit.end();
  }

  MainApp app;
  test::FakeHost host;
  kit::testing::HeadlessContext toolkit;
};

TEST_F(AdvancedSearchStep, CloseButtonRunsNothingAndKeepsEveryField) {
  apply_command(app, host, Command{CommandId::advanced_search});
  AdvancedSearchState& s = app.window.advanced_search;
  s.all_words = "report 2024";
  s.match_case = true;
  s.filter = 6;
  s.size_min = "abc";
  app.search.search_text = "typed";
  // Compared again after the close; an unchanged number shows that no search was sent.
  const std::uint64_t sent = app.search.generation_sent;
  for (int i = 0; i < 3; ++i) frame();
  ASSERT_TRUE(s.open);  // drawn, and it stays until closed
  ASSERT_EQ(app.search.search_text, "typed");

  // Press and release on the title bar's close button.
  ImGuiWindow* window = ImGui::FindWindowByName("###advanced_search");
  ASSERT_NE(window, nullptr);
  const ImGuiStyle& style = ImGui::GetStyle();
  const float side = ImGui::GetFontSize();
  // Aims at the button's centre, half a font size in from the right padding. With a window at x
  // 100, 600 wide, padding 4 and font size 13, that is 100 + 600 - 4 - 6.5 = 689.5.
  const ImVec2 close(window->Pos.x + window->Size.x - style.FramePadding.x - side / 2,
                     window->Pos.y + window->TitleBarHeight() / 2);
  // Hover, press and release each need a frame of their own, because ImGui finds clicks by
  // comparing the button state of successive frames.
  ImGui::GetIO().MousePos = close;
  frame();
  ImGui::GetIO().MouseDown[0] = true;
  frame();
  ImGui::GetIO().MouseDown[0] = false;
  frame();

  EXPECT_FALSE(s.open);
  EXPECT_EQ(app.search.search_text, "typed");
  EXPECT_EQ(app.search.generation_sent, sent);
  EXPECT_EQ(s.all_words, "report 2024");
  EXPECT_TRUE(s.match_case);
  EXPECT_EQ(s.filter, 6u);
  EXPECT_EQ(s.size_min, "abc");

  // Opening again shows the same form.
  apply_command(app, host, Command{CommandId::advanced_search});
  frame();
  EXPECT_TRUE(s.open);
  // Each word gets its own case: prefix. The size "abc" is not a number and adds no term, and the
  // file type is not part of the query text either.
  EXPECT_EQ(compose_advanced_query(s), "case:report case:2024");
}

TEST_F(AdvancedSearchStep, ResultRunsAsATypedSearch) {
  app.window.advanced_search.filter = 6;
  app.window.advanced_search.extensions = "jpg";
  const std::uint64_t sent = app.search.generation_sent;
  run_advanced_search_result(app, host, advanced_search_result(app.window.advanced_search));
  EXPECT_EQ(app.search.search_text, "ext:jpg");
  EXPECT_EQ(app.search.filter_index, 6u);
  EXPECT_TRUE(app.search.search_edited);
  EXPECT_EQ(app.search.last_search_edit, host.now());
  EXPECT_TRUE(app.search.focus_search_box);
  EXPECT_GT(app.search.generation_sent, sent);
}

TEST_F(AdvancedSearchStep, TryRunsWithAllFilesAndLeavesTheBuildTabsFileType) {
  app.window.advanced_search.filter = 6;
  // The search starts at 3 and the form at 6, so the 0 expected below can come from neither.
  app.search.filter_index = 3;
  run_advanced_search_result(app, host, guide_try_result(search_guide()[0].examples[4]));
  EXPECT_EQ(app.search.search_text, "\"annual report\"");
  EXPECT_EQ(app.search.filter_index, 0u);
  EXPECT_EQ(app.window.advanced_search.filter, 6u);
}

}  // namespace
}  // namespace nv
