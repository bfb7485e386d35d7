// Escape closes the topmost floating dialog as its close button does, drawn
// headless over a real application object through the frame's dialog steps.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "kit/headless_context.h"
#include "kit/input/frame_input.h"
#include "ui/actions/apply_command.h"
#include "ui/app/app_fixture.h"
#include "ui/panels/dialog_steps.h"
#include "ui/shell/key_codes.h"

namespace nv {
namespace {

class DialogEscape : public test::AppFixture {
 protected:
  void SetUp() override {
    test::AppFixture::SetUp();
    build_idle();
    ImGui::GetIO().KeyMap[ImGuiKey_Escape] = keys::kEscape;
  }
  void TearDown() override {
    kit::forget_frame_input(toolkit.context());
    test::AppFixture::TearDown();
  }

  // One frame of the dialog steps; `popup` opens a menu-like popup first.
  // Returns whether Escape was still there for the rest of the frame.
  bool frame(bool escape = false, bool popup = false) {
    toolkit.begin();
    std::vector<kit::KeyPress> presses;
    if (escape) presses.push_back(kit::KeyPress{.key = keys::kEscape, .mods = {}});
    kit::frame_input().begin_frame(std::move(presses));
    if (popup) {
      ImGui::OpenPopup("menu");
      if (ImGui::BeginPopup("menu")) ImGui::EndPopup();
    }
    run_dialog_steps(*app, host);
    const bool left = kit::frame_input().pressed(keys::kEscape);
    toolkit.end();
    return left;
  }
  // Escape in a frame of its own, between quiet frames.
  bool escape(bool popup = false) {
    frame(false, popup);
    const bool left = frame(true, popup);
    frame(false, popup);
    return left;
  }
  void settle() {
    for (int i = 0; i < 3; ++i) frame();
  }
  void run(CommandId id) { apply_command(*app, host, Command{id}); }

  kit::testing::HeadlessContext toolkit;
};

// Four dialogs stacked: each Escape closes the one on top and only that one,
// and the press goes no further in its frame.
TEST_F(DialogEscape, ClosesTheTopmostDialogOnlyOnePerPress) {
  const Settings before = clone_settings(app->settings);
  run(CommandId::advanced_search);
  settle();
  run(CommandId::preferences);
  app->window.preferences->edited.dark_mode = !before.dark_mode;  // an edit that Escape must drop
  app->window.preferences->indexes.server_form = server_form_for_add();
  settle();
  run(CommandId::about);
  settle();

  const auto open = [&] {
    return std::vector<bool>{app->window.advanced_search.open, app->window.preferences.has_value(),
                             app->window.preferences && app->window.preferences->indexes.server_form.has_value(),
                             app->window.about_open};
  };
  ASSERT_EQ(open(), (std::vector<bool>{true, true, true, true}));
  const std::vector<std::vector<bool>> after_each = {
      {true, true, true, false},    // About
      {true, true, false, false},   // the server form over Preferences
      {true, false, false, false},  // Preferences, like Cancel
      {false, false, false, false}, // Advanced Search
  };
  for (std::size_t i = 0; i < after_each.size(); ++i) {
    EXPECT_FALSE(escape()) << "press " << i << " went past the dialog it closed";
    EXPECT_EQ(open(), after_each[i]) << "after press " << i;
  }
  EXPECT_TRUE(app->settings == before) << "Escape applied Preferences' edits";
  EXPECT_TRUE(escape()) << "with nothing open the press is left for the main window";
}

// The first-run setup has no Cancel: Escape leaves it, and it shields the
// windows under it. Tools > What to Index closes like its Cancel.
TEST_F(DialogEscape, FirstRunSetupStaysWhatToIndexCloses) {
  open_first_run_setup(*app);
  settle();
  EXPECT_TRUE(escape());
  EXPECT_TRUE(app->window.setup_dialog.has_value());
  app->window.setup_dialog.reset();

  const Settings before = clone_settings(app->settings);
  run(CommandId::what_to_index);
  ASSERT_TRUE(app->window.setup_dialog && !app->window.setup_dialog->first_run);
  settle();
  EXPECT_FALSE(escape());
  EXPECT_FALSE(app->window.setup_dialog.has_value());
  EXPECT_TRUE(app->settings == before);
}

// An open popup or menu takes Escape first: the dialog under it stays.
TEST_F(DialogEscape, OpenPopupKeepsTheDialog) {
  run(CommandId::preferences);
  settle();
  EXPECT_TRUE(escape(/*popup=*/true));
  EXPECT_TRUE(app->window.preferences.has_value());
  EXPECT_FALSE(escape());
  EXPECT_FALSE(app->window.preferences.has_value());
}

}  // namespace
}  // namespace nv
