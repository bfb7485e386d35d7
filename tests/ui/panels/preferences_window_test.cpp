// The Preferences window drawn in a headless toolkit context over a real
// application object (settings and history in a temporary home), clicked and
// typed into, with its result acted on as the frame update does.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "ui/app/app_fixture.h"
#include "kit/headless_context.h"
#include "kit/input/frame_input.h"
#include "support/hand_chooser.h"
#include "ui/actions/apply_command.h"
#include "ui/dialogs/preferences/preferences_window.h"
#include "ui/i18n/language.h"
#include "ui/indexing/apply_settings.h"
#include "ui/panels/dialog_steps.h"
#include "ui/state/recent_searches.h"
#include "ui/state/status_texts.h"

namespace nv {
namespace {

constexpr int kEnter = 257;

class PreferencesWindow : public test::AppFixture {
 protected:
  void SetUp() override {
    test::AppFixture::SetUp();
    build_idle();
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Enter] = kEnter;
  }
  void TearDown() override {
    kit::forget_frame_input(toolkit.context());
    test::AppFixture::TearDown();
  }

  // One frame: the window, then what the frame update does with its result.
  void frame(std::vector<kit::KeyPress> presses = {}, std::u32string typed = {}) {
    toolkit.begin();
    controls.clear();
    kit::frame_input().begin_frame(std::move(presses), std::move(typed));
    if (app->window.preferences) {
      PreferencesWindowContext context{BrowseHost{&chooser, "", {}}, app->window.mount_list,
                                       [&](std::string_view name, ImVec2 min, ImVec2 max) {
                                         // A clipped item reports an empty box.
                                         if (max.y > min.y) controls[std::string(name)] = ImRect(min, max);
                                       }};
      const PreferencesResult result = show_preferences_window(*app->window.preferences, context);
      clear_history_on_request(*app);
      act_on_preferences_result(*app, host, result);
    }
    toolkit.end();
  }
  void settle() {
    for (int i = 0; i < 4; ++i) frame();
  }
  // A press and release at `at`.
  void click_at(ImVec2 at) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    frame();
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    frame();
  }
  void click(const std::string& name) {
    ASSERT_TRUE(controls.count(name)) << name;
    click_at(controls[name].GetCenter());
  }
  PreferencesState& window() { return *app->window.preferences; }
  // Scrolls the page with the wheel until the control lies inside the window.
  void scroll_down_to(const std::string& name) {
    ImGuiIO& io = ImGui::GetIO();
    const auto hidden = [&] { return !controls.count(name) || controls[name].Max.y > 420.0f; };
    for (int i = 0; i < 20 && hidden(); ++i) {
      io.MousePos = ImVec2(500, 300);
      io.MouseWheel = -3.0f;
      frame();
      io.MouseWheel = 0.0f;
      frame();
    }
    ASSERT_FALSE(hidden()) << name;
  }

  kit::testing::HeadlessContext toolkit;
  testing::HandChooser chooser;
  std::map<std::string, ImRect> controls;
};

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST_F(PreferencesWindow, ClearHistoryThenCancelLeavesTheHistoryEmpty) {
  const std::string path = settings_folder() + "/history.txt";
  app->search.history = open_history(path, 50, true);
  for (const char* q : {"one", "two"}) ASSERT_TRUE(add_history_entry(app->search.history, HistoryEntry{q}));
  open_history_preferences(*app, /*ask_clear=*/true);  // "Clear history" of the recent list
  settle();
  ASSERT_TRUE(controls.count("clear_confirm")) << "the question is already showing";
  click("clear_confirm");
  EXPECT_TRUE(app->search.history.entries.empty());
  EXPECT_EQ(file_text(path), "#nvfind-history 1\n");
  ASSERT_TRUE(app->window.preferences) << "clearing does not close the window";
  EXPECT_FALSE(window().clear_history_confirm);
  settle();
  click("cancel");
  EXPECT_FALSE(app->window.preferences);
  EXPECT_TRUE(app->search.history.entries.empty());
  EXPECT_EQ(file_text(path), "#nvfind-history 1\n");
}

TEST_F(PreferencesWindow, ALabelClickTogglesOnceAndApplyKeepsTheWindowOpen) {
  apply_command(*app, host, Command{CommandId::preferences});
  settle();
  ASSERT_TRUE(app->settings.striped_rows);
  // On the text, right of the box.
  const ImRect row = controls["check:striped_rows"];
  click_at(ImVec2(row.Min.x + ImGui::GetFrameHeight() + 30.0f, row.GetCenter().y));
  EXPECT_FALSE(window().edited.striped_rows);
  EXPECT_TRUE(app->settings.striped_rows) << "nothing before Apply";

  click("apply");
  ASSERT_TRUE(app->window.preferences);
  EXPECT_FALSE(app->settings.striped_rows);
  EXPECT_EQ(window().base, app->settings);

  // A View toggle while the window stays open, then OK applies again.
  Settings elsewhere = clone_settings(app->settings);
  elsewhere.group_identical = true;
  apply_settings(*app, std::move(elsewhere), host);
  window().edited.history_limit = 12;
  settle();
  click("ok");
  EXPECT_FALSE(app->window.preferences);
  EXPECT_TRUE(app->settings.group_identical) << "the change made elsewhere stays";
  EXPECT_FALSE(app->settings.striped_rows);
  EXPECT_EQ(app->settings.history_limit, 12u);
}

TEST_F(PreferencesWindow, CancelDropsEveryEditServersIncluded) {
  const Settings before = clone_settings(app->settings);
  apply_command(*app, host, Command{CommandId::preferences});
  ServerRecord server;
  server.host = "127.0.0.1";
  window().edited.servers.push_back(server);
  window().edited.dark_mode = true;
  window().indexes.pending_secrets.by_account["sftp://u@127.0.0.1:22"] = SecretText("pw");
  settle();
  click("cancel");
  EXPECT_FALSE(app->window.preferences);
  EXPECT_EQ(app->settings, before);
}

TEST_F(PreferencesWindow, ArabicTakesEffectOnApplyOnly) {
  apply_command(*app, host, Command{CommandId::preferences});
  window().edited.language = "ar";
  settle();
  EXPECT_FALSE(ui_is_right_to_left());
  click("apply");
  EXPECT_TRUE(ui_is_right_to_left());
}

// The pattern field keeps its own text while focused, so "*.tmp;" survives
// until "*.bak" follows; every change is written back at once.
TEST_F(PreferencesWindow, PatternsAreTypedOneAfterAnother) {
  open_exclusions_preferences(*app);
  settle();
  scroll_down_to("file-wildcard-rules");
  click("file-wildcard-rules");
  frame({}, U"*.tmp;");
  EXPECT_EQ(window().edited.exclude_files, "*.tmp");
  frame({}, U"*.bak");
  EXPECT_EQ(window().edited.exclude_files, "*.tmp;*.bak");
  click("apply");
  EXPECT_EQ(app->settings.exclude_files, "*.tmp;*.bak");
}

TEST_F(PreferencesWindow, CustomRuleIsTypedInAndEnterAddsIt) {
  open_exclusions_preferences(*app);
  settle();
  scroll_down_to("file-wildcard-rules");  // the page scrolled down, the rule field's place out of sight
  open_exclusion_rule_in_preferences(window(), "Budget", /*folder=*/false);
  settle();  // the page scrolls back up and the field takes the focus
  frame({}, U" 2026.xlsx");
  kit::KeyPress enter;
  enter.key = kEnter;
  frame({enter});
  EXPECT_FALSE(window().pending_rule);
  EXPECT_EQ(window().edited.exclude_files, "Budget 2026.xlsx");
  EXPECT_TRUE(window().edited.skip_rules_enabled);
}

// A chooser still open when the window goes: its answer lands nowhere.
TEST_F(PreferencesWindow, AChooserAnswerAfterCancelChangesNothing) {
  const Settings before = clone_settings(app->settings);
  open_exclusions_preferences(*app);
  ASSERT_TRUE(start_folder_browse(window().browse, BrowseHost{&chooser, "", {}}, "excl"));
  std::shared_ptr<testing::HandChooser::Request> request = chooser.last;
  settle();
  click("cancel");
  ASSERT_FALSE(app->window.preferences);
  request->give(ChooserAnswer{ChooserOutcome::chosen, "/srv/late", ""});
  open_exclusions_preferences(*app);
  settle();
  EXPECT_FALSE(window().browse);
  EXPECT_EQ(window().edited.exclude_folders, before.exclude_folders);
  EXPECT_EQ(app->settings, before);
}

}  // namespace
}  // namespace nv
