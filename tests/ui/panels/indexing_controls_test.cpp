// What the toolbar of the "file_actions" panel shows in each state, and what
// its clicks do.
#include "ui/panels/indexing_controls.h"

#include <gtest/gtest.h>

#include "ui/app/app_fixture.h"
#include "ui/i18n/language_scope.h"
#include "ui/state/main_app.h"

namespace nv {
namespace {

// Each toolbar_state call builds a fresh ToolbarState from the app, so the test changes the app
// step by step and asks again; an earlier `t` does not follow later changes.
TEST(Toolbar, States) {
  testing::LanguageScope english(UiLanguage::english);
  MainApp app;
  ToolbarState t = toolbar_state(app);
  EXPECT_EQ(t.pause.icon, IconKind::kPause);
  EXPECT_EQ(t.pause.label, "Pause indexing");
  EXPECT_FALSE(t.stop_shown) << "no index job";
  EXPECT_EQ(t.selected, "0 selected");
  for (std::size_t n = 0; n < 4; ++n) {
    EXPECT_FALSE(t.bulk[n].enabled) << n;
    EXPECT_EQ(t.bulk[n].reason, "Select one or more results first");
    // The four bulk icons are checked as consecutive IconKind values starting at 10, so n = 3
    // expects 13; renumbering the enum breaks this line.
    EXPECT_EQ(static_cast<int>(t.bulk[n].icon), 10 + static_cast<int>(n));
  }
  EXPECT_EQ(t.bulk[0].label, "Export TXT...");
  EXPECT_EQ(t.bulk[3].label, "Delete...");
  EXPECT_FALSE(t.spinner);

  app.settings.indexing_paused = true;
  app.settings.group_identical = true;
  app.jobs.index_job = IndexJob{new_index_progress(), make_shared_index(), 0};
  // All 5000 rows hold the same value-initialized id, as only their number matters here. The range
  // 0, 1234 covers rows 0 to 1233, which gives the "1,234 selected" below with its thousands
  // separator.
  app.results.result_rows = std::make_shared<const std::vector<EntryId>>(std::vector<EntryId>(5000));
  add_selection_range(app.results.selection, 0, 1234);
  t = toolbar_state(app);
  EXPECT_EQ(t.pause.icon, IconKind::kResume);
  EXPECT_EQ(t.pause.label, "Resume indexing");
  EXPECT_TRUE(t.stop_shown);
  EXPECT_TRUE(t.stop.enabled);
  EXPECT_EQ(t.stop.label, "Stop indexing");
  EXPECT_EQ(t.selected, "1,234 selected");
  EXPECT_TRUE(t.bulk[0].enabled);
  EXPECT_TRUE(t.bulk[2].enabled);
  EXPECT_TRUE(t.group_identical);

  // Stop once: the button stays but is disabled for this job.
  test::FakeHost host;
  // Stopping only raises the job's end_scan flag; index_job itself stays set, and the button's
  // disabled state comes from that still present job.
  stop_indexing(app.jobs, host);
  EXPECT_TRUE(app.jobs.index_job->progress->end_scan.load());
  EXPECT_FALSE(toolbar_state(app).stop.enabled);

  // A running file operation or an outdated result disables the bulk actions.
  app.jobs.file_op_running->store(true);
  t = toolbar_state(app);
  EXPECT_TRUE(t.spinner);
  EXPECT_FALSE(t.bulk[0].enabled);
  // The file operation is cleared first, so that the raised generation alone accounts for the
  // disabled button.
  app.jobs.file_op_running->store(false);
  app.search.generation_sent = 1;
  EXPECT_FALSE(toolbar_state(app).bulk[1].enabled);
}

TEST(Toolbar, BulkButtonsFollowTheMenusRulesAndReasons) {
  testing::LanguageScope english(UiLanguage::english);
  MainApp app;
  app.jobs.shared_index = make_shared_index();
  {
    auto w = app.jobs.shared_index->write();
    // The first entry gets id 0 and the file under it id 1, which is the EntryId{1} put into the
    // result rows below. The block ends the write access before toolbar_state is called.
    const EntryId root = w->insert_entry_next("sftp://me@files.example:22/", kNoEntry, true, 0, 0);
    w->insert_entry_next("report.txt", root, false, 10, 0);
  }
  app.results.result_rows = std::make_shared<const std::vector<EntryId>>(std::vector<EntryId>{EntryId{1}});
  add_selection_range(app.results.selection, 0, 1);
  ServerRecord server;
  server.host = "files.example";
  server.user = "me";
  app.settings.servers = {server};
  const ToolbarState t = toolbar_state(app);
  EXPECT_TRUE(t.bulk[0].enabled) << "a list of server paths can be exported";
  for (std::size_t n = 1; n < 4; ++n) {
    EXPECT_FALSE(t.bulk[n].enabled) << n;
    EXPECT_EQ(t.bulk[n].reason, "On a server") << n;
  }
  app.settings.servers.clear();  // not a server source any more: a plain path
  EXPECT_TRUE(toolbar_state(app).bulk[2].enabled);
}

using ToolbarClicks = test::AppFixture;

TEST_F(ToolbarClicks, PauseGroupingAndTheBannerAreSettings) {
  Settings s = tree_settings();
  s.preset_notice_pending = true;
  write_settings_file(s);
  build();
  // Start-up has to be over, with no index job left, before the notices of the toggles are
  // compared.
  ASSERT_TRUE(frames_until([&] { return loader_answered(app->channels) && !app->jobs.index_job; }));
  EXPECT_TRUE(app->window.preset_banner);
  toggle_indexing_pause(*app, host);
  EXPECT_TRUE(app->settings.indexing_paused);
  EXPECT_EQ(app->window.notice, "Indexing paused | search uses the saved list");
  toggle_indexing_pause(*app, host);
  EXPECT_EQ(app->window.notice, "Indexing resumed");
  toggle_group_identical(*app, host);
  EXPECT_TRUE(app->settings.group_identical);
  dismiss_exclusions_banner(*app, host);
  EXPECT_FALSE(app->window.preset_banner);
  // The app is destroyed before the file is read back. Pause was toggled twice and so is saved as
  // false, grouping once and so as true.
  app.reset();
  const Settings saved = load_settings();
  EXPECT_FALSE(saved.preset_notice_pending) << "the banner stays away at the next start";
  EXPECT_TRUE(saved.group_identical);
  EXPECT_FALSE(saved.indexing_paused);
}

}  // namespace
}  // namespace nv
