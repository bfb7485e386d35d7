// The setup window's host side: a first run waits for its choice (nothing
// indexed, checked, watched or written), "Start indexing" indexes and saves,
// and Tools > What to Index... changes only what it edits, or nothing on
// Cancel.
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "ui/app/app_fixture.h"
#include "core/settings/index_key.h"
#include "core/settings/settings_file.h"
#include "ui/indexing/apply_settings.h"
#include "ui/panels/dialog_steps.h"

namespace nv {
namespace {

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SetupStep : public test::AppFixture {
 protected:
  std::string settings_file() const { return settings_folder() + "/NelvoFind.ini"; }
  bool exists(const std::string& path) const { return std::filesystem::exists(path); }

  // Frames for a while after the saved-index loader answered: long enough
  // for a start-up save, a deferred start or a watch to show up.
  void run_frames_after_loader() {
    ASSERT_TRUE(frames_until([&] { return loader_answered(app->channels); }));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    frames_until([&] { return std::chrono::steady_clock::now() > until; });
  }

  // The first-run choice of the tree alone, confirmed.
  SetupResult tree_choice() {
    IndexChoice& c = *app->window.setup_dialog;
    c.whole_user_folder = false;
    c.settings.preset_temporary = false;  // the tree lies in the temporary folder
    add_folder_to_choice(c, tree());
    return SetupResult{SetupResult::Kind::done, apply_index_choice(c)};
  }
};

TEST_F(SetupStep, FirstRunWaitsForTheChoiceAndWritesNothing) {
  add_file("docs/a.txt");
  build();
  ASSERT_TRUE(app->window.setup_dialog);
  EXPECT_TRUE(app->window.setup_dialog->first_run);
  EXPECT_TRUE(app->window.setup_dialog->whole_user_folder);
  EXPECT_EQ(app->window.setup_dialog->user_folder, home());
  run_frames_after_loader();

  EXPECT_FALSE(app->jobs.index_job) << "no scan before Start indexing";
  EXPECT_TRUE(app->window.index_requested) << "the start that fell due waits";
  EXPECT_FALSE(app->jobs.check_job);
  EXPECT_FALSE(app->channels.live_status || app->jobs.live_stop) << "no live monitoring";
  EXPECT_FALSE(exists(settings_file())) << "no settings file before Start indexing";
  EXPECT_FALSE(exists(index_bin()));
  // Regression: the status line stayed at "Starting background workers..."
  // while nothing starts before the choice.
  EXPECT_EQ(app->window.notice, "Choose the places to search. You can change this later in Tools > What to Index.");

  // Closing the window now: still nothing written, and the next start asks again.
  app.reset();
  EXPECT_FALSE(exists(settings_file()));
  build();
  ASSERT_TRUE(app->window.setup_dialog);
  EXPECT_TRUE(app->window.setup_dialog->first_run);
}

TEST_F(SetupStep, StartIndexingIndexesTheChoiceAndSavesIt) {
  add_file("docs/a.txt");
  build();
  run_frames_after_loader();
  apply_setup_result(*app, host, tree_choice());
  EXPECT_FALSE(app->window.setup_dialog);
  ASSERT_TRUE(app->jobs.index_job) << "a new index key indexes at once";
  EXPECT_EQ(app->window.notice, "Indexing in the background");
  ASSERT_TRUE(frames_until_settled());
  EXPECT_TRUE(exists(index_bin()));
  ASSERT_TRUE(frames_until([&] { return exists(settings_file()); }));
  app.reset();
  const Settings saved = load_settings();
  EXPECT_EQ(saved.folders, std::vector<std::string>{tree()});
  EXPECT_FALSE(saved.all_fixed_drives);
  EXPECT_FALSE(saved.preset_notice_pending) << "the banner was shown on this run";
}

TEST_F(SetupStep, AChoiceWithTheSameIndexKeySetsThePendingStartAgain) {
  build();
  run_frames_after_loader();
  ASSERT_TRUE(app->window.index_requested);
  // The choice names exactly what the settings in force name: the index key
  // does not change, so apply_settings starts nothing by itself.
  Settings same = clone_settings(app->settings);
  ASSERT_EQ(index_key_text(same), index_key_text(app->settings));
  apply_setup_result(*app, host, SetupResult{SetupResult::Kind::done, same});
  EXPECT_FALSE(app->window.setup_dialog);
  // (No frame follows: the defaults name every drive, which this test does not scan.)
  EXPECT_TRUE(app->window.index_requested) << "indexing starts anyway, on the next frame";
}

TEST_F(SetupStep, WhatToIndexCancelChangesNothing) {
  write_settings_file(tree_settings());
  build();
  ASSERT_FALSE(app->window.setup_dialog) << "a settings file exists: no first run";
  ASSERT_TRUE(frames_until_settled());
  const Settings before = clone_settings(app->settings);
  const std::string file_before = read_text(settings_file());

  open_what_to_index(*app);
  ASSERT_TRUE(app->window.setup_dialog);
  add_folder_to_choice(*app->window.setup_dialog, home());
  app->window.setup_dialog->settings.index_archives = true;
  apply_setup_result(*app, host, SetupResult{SetupResult::Kind::cancelled, {}});

  EXPECT_FALSE(app->window.setup_dialog);
  EXPECT_EQ(app->settings, before);
  EXPECT_FALSE(app->jobs.index_job);
  app.reset();
  EXPECT_EQ(read_text(settings_file()), file_before);
}

TEST_F(SetupStep, WhatToIndexApplyKeepsChangesMadeElsewhere) {
  write_settings_file(tree_settings());
  build();
  ASSERT_TRUE(frames_until_settled());
  open_what_to_index(*app);
  IndexChoice& c = *app->window.setup_dialog;
  c.settings.index_archives = true;
  const SetupResult result{SetupResult::Kind::done, apply_index_choice(c)};
  // Meanwhile an exclusion from the results.
  app->settings.exclude_folders.push_back(tree() + "/cache");

  apply_setup_result(*app, host, result);
  EXPECT_FALSE(app->window.setup_dialog);
  EXPECT_TRUE(app->settings.index_archives);
  EXPECT_EQ(app->settings.exclude_folders, std::vector<std::string>{tree() + "/cache"});
  EXPECT_EQ(app->settings.folders, std::vector<std::string>{tree()});
  ASSERT_TRUE(frames_until_settled());
}

}  // namespace
}  // namespace nv
