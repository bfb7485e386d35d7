// apply_settings: the decision as plain data, and the real application object
// carrying it out (saves, pause and resume, searches, the index consequence).
#include "ui/indexing/apply_settings.h"

#include <fstream>

#include <gtest/gtest.h>

#include "core/remote/server_credentials.h"
#include "core/settings/settings_file.h"
#include "ui/app/app_fixture.h"
#include "ui/indexing/settings_save.h"

namespace nv {
namespace {

using namespace std::chrono_literals;

// The port is left at the record's default, which is where the 22 in the expected account text
// comes from.
ServerRecord server(std::string host, std::string folder = "/") {
  ServerRecord r;
  r.host = std::move(host);
  r.user = "me";
  r.folder = std::move(folder);
  return r;
}

TEST(SettingsEffects, ExactlyOneIndexConsequence) {
  const Settings base = default_settings();
  // Builds settings that differ from the base in any mix of a source folder, an exclusion rule and
  // the index folder, so that the checks below can show which difference wins.
  auto changed = [&](bool key, bool rules, bool folder) {
    Settings s = clone_settings(base);
    if (key) s.folders.push_back("/srv/data");
    if (rules) s.exclude_folders.push_back("cache");
    if (folder) s.index_folder = "/var/lib/nvfind";
    return settings_effects(base, s, {}).index;
  };
  // Indexing again outranks the other two, and an exclusions update outranks a move: with rules
  // and index folder both changed the answer is update_exclusions, and only the index folder on
  // its own gives move_index.
  EXPECT_EQ(changed(true, true, true), IndexConsequence::index_again);
  EXPECT_EQ(changed(true, false, false), IndexConsequence::index_again);
  EXPECT_EQ(changed(false, true, true), IndexConsequence::update_exclusions);
  EXPECT_EQ(changed(false, false, true), IndexConsequence::move_index);
  EXPECT_EQ(changed(false, false, false), IndexConsequence::none);
}

TEST(SettingsEffects, ThemeLanguageAndSearches) {
  const Settings base = default_settings();
  Settings dark = clone_settings(base);
  dark.dark_mode = true;
  SettingsEffects fx = settings_effects(base, dark, {});
  EXPECT_TRUE(fx.theme_changed);
  // One check over the joined flags: it fails as soon as any of the four is set.
  EXPECT_FALSE(fx.rerun_query || fx.regroup || fx.pause_changed || fx.language_changed);
  EXPECT_EQ(fx.index, IndexConsequence::none);
  // Under --dark the theme in force does not change when the setting turns dark.
  EXPECT_FALSE(settings_effects(base, dark, RunOverrides{std::nullopt, true}).theme_changed);
  // Under --lang ar, changing another setting keeps the language of the run.
  Settings grouped = clone_settings(base);
  grouped.group_identical = true;
  fx = settings_effects(base, grouped, RunOverrides{"ar", std::nullopt});
  EXPECT_FALSE(fx.language_changed);
  EXPECT_TRUE(fx.regroup);
  Settings loose = clone_settings(base);
  loose.arabic_loose = !base.arabic_loose;
  EXPECT_TRUE(settings_effects(base, loose, {}).rerun_query);
}

TEST(SettingsEffects, SecretsOfServersThatAreGone) {
  Settings before = default_settings();
  before.servers = {server("a.example"), server("b.example")};
  Settings after = clone_settings(before);
  after.servers = {server("a.example", "/other")};  // same account: the secret stays
  // The account text is made of user, host and port without the folder, so a.example keeps its
  // secret although its folder went from "/" to "/other". Only b.example has no server left with
  // its account.
  EXPECT_EQ(settings_effects(before, after, {}).secrets_to_delete,
            std::vector<std::string>{server_secret_account(server("b.example"))});
  EXPECT_EQ(server_secret_account(server("b.example")), "sftp://me@b.example:22");
}

class ApplySettingsTest : public test::AppFixture {
 protected:
  // The tree and the settings file must exist before build(), since the application starts from
  // them. A failed ASSERT in here keeps the test body from running.
  void SetUp() override {
    AppFixture::SetUp();
    add_file("a.txt");
    write_settings_file(tree_settings());
    build();
    // Idle means three things at once: the loader has answered, the first scan is over and no
    // search is on its way. The tests count searches and jobs from this point.
    ASSERT_TRUE(frames_until([&] {
      return loader_answered(app->channels) && !app->jobs.index_job && !search_pending(app->search);
    }));
    // The change check the first scan asks for, and the live monitoring its
    // end restarts, would otherwise save, hold changes or write notices in
    // the middle of a test.
    settle_change_checks();
    // PauseAndResume reads a filled live_status as the sign that monitoring was started, so it has
    // to be empty at first.
    ASSERT_TRUE(frames_until([&] { return !app->channels.live_status; }));
  }
  // A full copy of the settings in force, so a test changes one value and hands over the rest
  // unchanged.
  Settings next() const { return clone_settings(app->settings); }
  // Lets the change check that the first scan asked for finish, so that its
  // notice does not cover the one a test looks for.
  void settle_change_checks() { ASSERT_TRUE(frames_until_checked()); }
};

TEST_F(ApplySettingsTest, OnlyTheNewestOfQuickSavesWrites) {
  // The save threads themselves: each compares its own generation.
  auto lock = std::make_shared<std::mutex>();
  // The newest generation is 3, so the calls with 1 and 2 find themselves outdated and write
  // nothing.
  auto generation = std::make_shared<std::atomic<std::uint64_t>>(3);
  const std::string path = settings_folder() + "/NelvoFind.ini";
  for (std::uint64_t own : {1, 2, 3}) {
    Settings s = tree_settings();
    s.history_limit = 10 * own;
    // Removed before each call, so a file found afterwards can only come from that call.
    std::filesystem::remove(path);
    save_preferences_thread(SettingsSaveInputs{s, app->channels.event_sender, lock, generation}, own);
    EXPECT_EQ(std::filesystem::exists(path), own == 3) << own;
  }
  // The one save that wrote was number 3, with 10 * 3 = 30.
  EXPECT_EQ(load_settings().history_limit, 30u);

  // Three changes in a row through apply_settings: the file ends with the last.
  for (std::uint64_t limit : {11, 12, 13}) {
    Settings s = next();
    s.history_limit = limit;
    apply_settings(*app, std::move(s), host);
  }
  app.reset();  // joins the save threads
  EXPECT_EQ(load_settings().history_limit, 13u);
}

// A value the settings file cannot keep would vanish at the next start
// without a word: the save thread names it.
TEST_F(ApplySettingsTest, AValueTheFileLeavesOutIsNamedInANotice) {
  auto lock = std::make_shared<std::mutex>();
  // Equal to the generation passed to the save below, so the save counts as the newest and goes
  // through.
  auto generation = std::make_shared<std::atomic<std::uint64_t>>(1);
  Settings s = tree_settings();
  s.folders.push_back("/srv/a|b");
  s.exclude_folders.push_back("line\nbreak");
  save_preferences_thread(SettingsSaveInputs{s, app->channels.event_sender, lock, generation}, 1);
  // The save thread only sends an event; the notice appears once the window's side handles it.
  handle_worker_events(*app, host);
  // Both lost values are named with their setting, and the line break inside the second is shown
  // as a space, so the notice stays on one line.
  EXPECT_EQ(app->window.notice,
            "Not saved in the settings file, since it would not read back as it is: folders: /srv/a|b, "
            "exclude_folders: line break");
  EXPECT_EQ(load_settings().folders, tree_settings().folders) << "the rest is saved";

  // A clean save says nothing.
  app->window.notice.clear();
  save_preferences_thread(SettingsSaveInputs{tree_settings(), app->channels.event_sender, lock, generation}, 1);
  handle_worker_events(*app, host);
  EXPECT_EQ(app->window.notice, "");
}

TEST_F(ApplySettingsTest, PauseAndResume) {
  Settings paused = next();
  paused.indexing_paused = true;
  apply_settings(*app, std::move(paused), host);
  EXPECT_EQ(app->window.notice, "Indexing paused | search uses the saved list");
  EXPECT_TRUE(app->jobs.live_worker->progress->paused->load());
  EXPECT_FALSE(app->jobs.live_stop);

  // Given a value first, so that finding it empty after resuming proves that resuming cleared it.
  app->timers.last_check_started = host.now();
  Settings resumed = next();
  resumed.indexing_paused = false;
  apply_settings(*app, std::move(resumed), host);
  EXPECT_EQ(app->window.notice, "Indexing resumed");
  EXPECT_FALSE(app->jobs.live_worker->progress->paused->load());
  EXPECT_FALSE(app->timers.last_check_started) << "a change check may start at once";
  EXPECT_TRUE(app->channels.live_status) << "the loader has answered and no index job runs: live monitoring again";

  // Resumed while an index job runs: live monitoring waits for the job's end.
  Settings paused_again = next();
  paused_again.indexing_paused = true;
  apply_settings(*app, std::move(paused_again), host);
  // A job made by hand with no worker behind it: it counts as running for as long as the test
  // leaves it there.
  app->jobs.index_job = IndexJob{new_index_progress(), app->jobs.shared_index, 0};
  Settings resumed_again = next();
  resumed_again.indexing_paused = false;
  apply_settings(*app, std::move(resumed_again), host);
  EXPECT_EQ(app->window.notice, "Indexing resumed");
  EXPECT_FALSE(app->channels.live_status);
  // No worker will ever end this job, so the test takes it away itself.
  app->jobs.index_job.reset();
}

TEST_F(ApplySettingsTest, ADemoRunWritesNoSettingsFile) {
  app->demo_mode = true;
  const std::string path = settings_folder() + "/NelvoFind.ini";
  // The fixture wrote this file, so it has to go before its absence can mean anything.
  std::filesystem::remove(path);
  Settings s = next();
  s.history_limit = 7;
  apply_settings(*app, std::move(s), host);
  EXPECT_EQ(app->settings.history_limit, 7u) << "applied all the same";
  // Destroying the application joins its save threads, so a late write would already be on disk
  // when the next line looks.
  app.reset();
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ApplySettingsTest, ChangingTheIndexFolderMovesTheIndexWithoutIndexingAgain) {
  ASSERT_TRUE(std::filesystem::exists(index_bin())) << "saved when the scan ended";
  const std::string folder = temp_ / "moved index";
  Settings moved = next();
  moved.index_folder = folder;
  apply_settings(*app, std::move(moved), host);
  EXPECT_FALSE(app->jobs.index_job) << "nothing is rebuilt";
  // The move goes forward in steps, so the condition itself drives index_move_step on each pass
  // until the job is gone.
  ASSERT_TRUE(frames_until([&] {
    index_move_step(*app, host);
    return !app->jobs.index_move;
  }));
  EXPECT_TRUE(std::filesystem::exists(folder + "/index.bin"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/index.key"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/index.sources"));
  EXPECT_FALSE(std::filesystem::exists(index_bin()));
  EXPECT_EQ(app->settings.index_folder, folder);
  app.reset();
  // Read back after the application is gone, so this shows that the new folder also reached the
  // settings file and not just memory.
  EXPECT_EQ(load_settings().index_folder, folder);
}

TEST_F(ApplySettingsTest, SearchesFollowOnlyTheOptionsTheyDependOn) {
  const std::uint64_t sent = app->search.generation_sent;
  Settings dark = next();
  dark.dark_mode = !dark.dark_mode;
  apply_settings(*app, std::move(dark), host);
  EXPECT_EQ(app->search.generation_sent, sent) << "a theme change sends no search";

  Settings loose = next();
  loose.arabic_loose = !loose.arabic_loose;
  apply_settings(*app, std::move(loose), host);
  EXPECT_EQ(app->search.generation_sent, sent + 1);
  // A new query takes the number of the search that carries it as its key. The grouping change
  // further down sends a search too, but keeps the older key.
  EXPECT_EQ(app->search.query_key, app->search.generation_sent) << "a new query";

  const std::uint64_t key = app->search.query_key;
  // Filled by hand so that the regrouping has something to clear.
  app->results.expanded_groups = {EntryId{1}};
  Settings grouped = next();
  grouped.group_identical = true;
  apply_settings(*app, std::move(grouped), host);
  // One search for the loose matching and one for the grouping make two; the theme change added
  // none.
  EXPECT_EQ(app->search.generation_sent, sent + 2);
  EXPECT_EQ(app->search.query_key, key) << "order or grouping only";
  EXPECT_TRUE(app->results.expanded_groups.empty());
}

// View > Dark Mode flips the theme on screen, whatever --dark or --light
// said and whatever the settings file holds.
TEST_F(ApplySettingsTest, DarkModeTogglesTheThemeInForceUnderDarkOrLight) {
  struct Case {
    std::optional<bool> run;  // --dark / --light
    bool setting;
  };
  // All six pairs of run option and setting, since either may disagree with the theme the user
  // asks for.
  for (const Case& c : {Case{true, false}, Case{true, true}, Case{false, true}, Case{false, false},
                        Case{std::nullopt, false}, Case{std::nullopt, true}}) {
    SCOPED_TRACE(::testing::Message() << "run " << (c.run ? (*c.run ? "dark" : "light") : "none") << ", setting "
                                      << c.setting);
    Settings s = next();
    s.dark_mode = c.setting;
    apply_settings(*app, std::move(s), host);
    app->overrides.dark_mode = c.run;
    const bool shown = app_dark_mode(*app);
    // Switched to the opposite and back, so each case covers both directions whatever it started
    // from.
    set_theme_in_force(*app, host, !shown);
    EXPECT_EQ(app_dark_mode(*app), !shown);
    EXPECT_EQ(app->settings.dark_mode, !shown) << "the setting keeps the theme for the next run";
    set_theme_in_force(*app, host, shown);
    EXPECT_EQ(app_dark_mode(*app), shown);
  }
}

TEST_F(ApplySettingsTest, ChangedRulesStopARunningScanAndAskForIndexingAgain) {
  app->jobs.index_job = IndexJob{new_index_progress(), app->jobs.shared_index, 0};
  // Keeps the progress at hand, so the stop flag can be read without going through the job.
  auto job = app->jobs.index_job->progress;
  const Settings before = next();
  Settings ruled = next();
  ruled.exclude_folders.push_back("build");
  apply_settings(*app, std::move(ruled), host);
  EXPECT_TRUE(job->stop.load());
  EXPECT_TRUE(app->window.index_requested);
  ASSERT_TRUE(app->window.pending_exclusion_update);
  // The waiting record holds the settings from before the change, not the new ones, so the update
  // can tell which rules are new.
  EXPECT_EQ(*app->window.pending_exclusion_update, before);
  EXPECT_EQ(app->window.notice, "Updating exclusions...");
  EXPECT_TRUE(app->jobs.live_worker->hold_live_changes.load());

  // A second edit before the update ran keeps the older record.
  Settings again = next();
  again.exclude_folders.push_back("dist");
  apply_settings(*app, std::move(again), host);
  // These settings already contain "build", yet the record must still lack it: the index has seen
  // neither rule so far, and a newer record would lose the first change.
  EXPECT_EQ(*app->window.pending_exclusion_update, before);
  app->jobs.index_job.reset();
}

TEST_F(ApplySettingsTest, NewSourcesWhileAScanRunsWaitForItsEnd) {
  app->jobs.index_job = IndexJob{new_index_progress(), app->jobs.shared_index, 0};
  auto job = app->jobs.index_job->progress;
  Settings more = next();
  // One more source calls for indexing again, which cannot share the index with the running scan:
  // that one is told to stop and the new one is only requested.
  more.folders.push_back(home());
  apply_settings(*app, std::move(more), host);
  EXPECT_TRUE(job->stop.load());
  EXPECT_TRUE(app->window.index_requested);
  app->jobs.index_job.reset();
}

TEST_F(ApplySettingsTest, AFailedIndexMovePutsTheOldFolderBack) {
  settle_change_checks();
  std::ofstream(temp_ / "blocker") << "a file where the folder should be";
  const std::string old_folder = app->settings.index_folder;
  Settings moved = next();
  // "blocker" is a plain file, so no folder can be created below it and the move fails without
  // relying on permissions.
  moved.index_folder = temp_ / "blocker/index";
  apply_settings(*app, std::move(moved), host);
  ASSERT_TRUE(app->jobs.index_move);
  ASSERT_TRUE(frames_until([&] {
    index_move_step(*app, host);
    return !app->jobs.index_move;
  }));
  handle_worker_events(*app, host);
  EXPECT_EQ(app->settings.index_folder, old_folder);
  // rfind from position 0 tests for a prefix; the reason that follows it is not compared.
  EXPECT_EQ(app->window.notice.rfind("Could not move the index: ", 0), 0u) << app->window.notice;
  app.reset();
  EXPECT_EQ(load_settings().index_folder, old_folder) << "the file names the old folder too";
}

TEST_F(ApplySettingsTest, WhatToIndexOpensTheSetupOnce) {
  app->window.mount_list = {"/", "/media/usb"};
  open_what_to_index(*app);
  ASSERT_TRUE(app->window.setup_dialog);
  EXPECT_FALSE(app->window.setup_dialog->first_run);
  ASSERT_EQ(app->window.setup_dialog->drives.size(), 2u);
  EXPECT_EQ(app->window.setup_dialog->drives[1].path, "/media/usb") << "the cached mount list is offered";
  // Emptied as a marker: a second call that built the dialog anew would fill in the two drives
  // again.
  app->window.setup_dialog->drives.clear();
  open_what_to_index(*app);
  EXPECT_TRUE(app->window.setup_dialog->drives.empty()) << "already open: nothing happens";
}

}  // namespace
}  // namespace nv
