// The search row drawn in a headless toolkit context: typing into the box
// while the recent-searches list is open, clicks inside and outside the list,
// and a pick from it, with the real text field, list window and history.
#include "ui/panels/search_row.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include "kit/input/frame_input.h"
#include "ui/i18n/language_scope.h"
#include "ui/shell/theme.h"
#include "ui/state/fake_host.h"
#include "ui/state/main_app.h"
#include "ui/state/recent_searches.h"
#include "ui/text/imgui_fixture.h"

namespace nv {
namespace {

class SearchRowFrames : public ::testing::Test {
 protected:
  SearchRowFrames() {
    app.search.history = open_history(std::nullopt, 200, true);
    HistoryEntry alpha{"alpha report", 6, 1, 0, 1, 0};
    app.search.history.entries = {alpha, HistoryEntry{"beta"}};
    app.search.focus_search_box = true;
    frame();
  }
  ~SearchRowFrames() override { kit::forget_frame_input(ImGui::GetCurrentContext()); }

  void frame(std::u32string typed = {}) {
    im.frame([&] {
      kit::frame_input().begin_frame({}, std::move(typed));
      search_row(app, host);
      box_focused = search_box_has_focus();
    });
  }
  // A press in one frame and its release in the next, at `at`.
  void click(ImVec2 at) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    frame();
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    frame();
  }
  std::optional<ImRect> list_rect() const {
    ImGuiWindow* w = ImGui::FindWindowByName("##recent-dropdown");
    if (w == nullptr || !w->Active) return std::nullopt;
    return w->Rect();
  }
  std::vector<std::string> remembered() const {
    std::vector<std::string> out;
    for (const HistoryEntry& e : app.search.history.entries) out.push_back(e.query);
    return out;
  }

  testing::LanguageScope english{UiLanguage::english};
  testing::ImGuiFixture im;
  test::FakeHost host;
  MainApp app;
  bool box_focused = false;
};

TEST_F(SearchRowFrames, TheButtonsStayInTheRowAndTheBoxTakesTheRest) {
  // Drawn as the user sees it, with the program's spacing: the last button of
  // the row is not cut off by the window and ends at its right edge; hiding
  // the filter gives its room to the box.
  ImGui::GetStyle().ItemSpacing.x = kItemSpacingX;
  struct Row {
    float end = 0;         // the row's content ends here
    float clip = 0;        // drawing is cut off past here
    float last_right = 0;  // the rightmost button
  };
  auto draw = [&](bool filters_visible) {
    app.window.filters_visible = filters_visible;
    Row row;
    im.frame([&] {
      kit::frame_input().begin_frame({}, {});
      row.end = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
      search_row(app, host);
      row.last_right = ImGui::GetItemRectMax().x;
      row.clip = ImGui::GetCurrentWindow()->InnerClipRect.Max.x;
    });
    return row;
  };
  for (bool filters_visible : {true, false}) {
    const Row row = draw(filters_visible);
    EXPECT_LE(row.last_right, row.clip) << "filters " << filters_visible << ": the last button is cut off";
    EXPECT_GE(row.last_right, row.end - 8.0f) << "filters " << filters_visible << ": room left unused";
  }
  EXPECT_GT(search_box_width(800, false), search_box_width(800, true)) << "the filter's room goes to the box";
}

TEST_F(SearchRowFrames, TypingGoesOnWhileTheListIsOpenAndAClickElsewhereRemembersOnce) {
  ASSERT_TRUE(box_focused);
  app.search.recent_open = true;
  frame(U"al");
  frame(U"p");
  EXPECT_EQ(app.search.search_text, "alp");
  EXPECT_TRUE(box_focused) << "the list never takes the focus from the box";
  ASSERT_TRUE(list_rect()) << "an entry matches";
  EXPECT_TRUE(app.search.search_edited);

  // Text that matches nothing hides the list; it stays open and comes back.
  frame(U"z");
  EXPECT_FALSE(list_rect());
  EXPECT_TRUE(app.search.recent_open);
  app.search.search_text = "alp";  // as if Backspace took the z
  frame();
  ASSERT_TRUE(list_rect());

  // A click far from the box and the list: the box loses the focus at the
  // press, the list closes at the release, and only then is the text remembered.
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(700, 560);
  io.MouseDown[0] = true;
  frame();
  EXPECT_FALSE(box_focused);
  EXPECT_TRUE(app.search.save_on_close);
  EXPECT_EQ(remembered(), (std::vector<std::string>{"alpha report", "beta"})) << "not while the list is open";
  io.MouseDown[0] = false;
  frame();
  EXPECT_FALSE(app.search.recent_open);
  EXPECT_EQ(remembered(), (std::vector<std::string>{"alp", "alpha report", "beta"}));
  frame();
  frame();
  EXPECT_EQ(remembered().size(), 3u) << "once";
}

TEST_F(SearchRowFrames, ClicksInsideTheListKeepItAndAPickRestoresTheEntry) {
  app.search.recent_open = true;
  app.search.match_options = MatchOptions{0, 0, 0, 1};
  app.results.current_row = 3;
  frame();
  auto rect = list_rect();
  ASSERT_TRUE(rect);
  const std::uint64_t sent = app.search.generation_sent;

  // Walk down the list: the explanation line takes clicks without effect, the
  // first entry picks "alpha report".
  for (float y = rect->Min.y + 4; y < rect->Max.y && app.search.search_text.empty(); y += 5) {
    click(ImVec2((rect->Min.x + rect->Max.x) / 2, y));
    if (app.search.search_text.empty()) {
      ASSERT_TRUE(app.search.recent_open) << "a click inside the list at y " << y;
      ASSERT_TRUE(box_focused) << "a click inside the list keeps the focus in the box, y " << y;
    }
  }
  EXPECT_EQ(app.search.search_text, "alpha report");
  EXPECT_EQ(app.search.filter_index, 6u);
  EXPECT_EQ(app.search.match_options.case_sensitive, 1);
  EXPECT_EQ(app.search.match_options.whole_word, 1);
  EXPECT_EQ(app.search.match_options.regex, 0);
  EXPECT_EQ(app.search.match_options.path, 0);
  EXPECT_FALSE(app.search.recent_open);
  EXPECT_FALSE(app.results.current_row);
  EXPECT_GT(app.search.generation_sent, sent);
  EXPECT_TRUE(box_focused) << "typing goes on in the box";
  EXPECT_FALSE(list_rect());

  // The cursor stands at the end of the picked text.
  frame(U"s");
  EXPECT_EQ(app.search.search_text, "alpha reports");
}

TEST_F(SearchRowFrames, TheButtonOpensAndClosesTheList) {
  app.window.filters_visible = false;
  click(ImVec2(-100, -100));  // nothing
  ImGuiWindow* window = ImGui::FindWindowByName("test");
  ASSERT_NE(window, nullptr);
  // Without the filter button, the recent-searches button ends the row.
  const float right = window->ContentRegionRect.Max.x;
  const float y = window->ContentRegionRect.Min.y + 10;
  click(ImVec2(right - 12, y));
  EXPECT_TRUE(app.search.recent_open);
  EXPECT_TRUE(list_rect());
  EXPECT_TRUE(box_focused);
  click(ImVec2(right - 12, y));
  EXPECT_FALSE(app.search.recent_open) << "the click that closed it as an outside click leaves it closed";
  EXPECT_FALSE(list_rect());
}

}  // namespace
}  // namespace nv
