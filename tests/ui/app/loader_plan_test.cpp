// What the window does after the saved-index loader answers: the decision as
// a table, and the real loader, scan and save on a temporary tree.
#include "ui/app/loader_intake.h"

#include <ctime>
#include <filesystem>

#include <gtest/gtest.h>

#include "core/index/index_side_files.h"
#include "ui/app/app_fixture.h"

namespace nv {
namespace {

namespace fs = std::filesystem;

TEST(LoaderPlan, DecisionTable) {
  struct Case {
    const char* label;
    LoaderFacts facts;
    LoaderPlan want;
  };
  const std::vector<std::string> missing = {"/data/new"};
  const std::vector<std::string> due = {"/home", "/data"};
  const Case cases[] = {
      {"no index", {false, false, false, false, {}, {}}, {AfterLoad::index_all, {}, false}},
      {"no index, demo", {false, true, false, false, {}, {}}, {AfterLoad::index_all, {}, false}},
      {"demo", {true, true, true, true, missing, due}, {AfterLoad::demo_search, {}, false}},
      {"sources changed", {true, false, true, false, missing, due}, {AfterLoad::index_all, {}, false}},
      {"a missing source", {true, false, false, true, missing, due}, {AfterLoad::index_missing, missing, false}},
      {"check on start-up", {true, false, false, true, {}, due}, {AfterLoad::check_all, {}, true}},
      {"due sources", {true, false, false, false, {}, due}, {AfterLoad::check_due, due, true}},
      {"nothing due", {true, false, false, false, {}, {}}, {AfterLoad::check_due, {}, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(plan_after_loader(c.facts), c.want) << c.label;
}

using AppLoading = test::AppFixture;

TEST_F(AppLoading, FirstStartIndexesTheFolderSecondStartLoadsIt) {
  add_file("a.txt");
  add_file("sub/b.txt");
  // Folder times of an older day: a change check trusts them (a time of the
  // current second it would list again), and the folder keeps its time below.
  const auto old_day = fs::last_write_time(tree()) - std::chrono::hours(48);
  for (const std::string& folder : {tree(), tree() + "/sub"}) fs::last_write_time(folder, old_day);
  write_settings_file(tree_settings());

  build();
  ASSERT_TRUE(frames_until([&] { return loader_answered(app->channels) && app->jobs.index_job.has_value(); }))
      << "no saved index: every source is indexed";
  ASSERT_TRUE(frames_until([&] { return !app->jobs.index_job.has_value(); }));
  EXPECT_EQ(app->window.notice, "Indexing finished (100%)");
  for (const char* name : {"index.bin", "index.key", "index.sources", "index.exclusions"}) {
    EXPECT_TRUE(fs::exists(settings_folder() + "/" + name)) << name;
  }
  EXPECT_FALSE(app->jobs.live_worker->hold_live_changes) << "live changes are released";
  // The empty query lists every entry: the root, sub, a.txt, sub/b.txt.
  ASSERT_TRUE(frames_until([&] { return !search_pending(app->search) && app->results.result_rows->size() == 4; }))
      << app->results.result_rows->size();
  ASSERT_TRUE(frames_until_checked());
  app.reset();

  const auto saved_time = fs::last_write_time(index_bin());
  add_file("c.txt");  // a scan would find it; the loaded index does not know it
  fs::last_write_time(tree(), old_day);  // nor would a change check
  // The check history holds the real time of the first start's check, which a
  // slow run puts after the made-up time of the start: it would count as due.
  host.unix_clock = static_cast<std::int64_t>(::time(nullptr));
  build();
  ASSERT_TRUE(frames_until([&] { return loader_answered(app->channels); }));
  EXPECT_FALSE(app->jobs.index_job) << "nothing to index: the saved index vouches for its source";
  EXPECT_FALSE(app->jobs.check_job) << "the folder was checked moments ago";
  EXPECT_EQ(app->window.notice, "Change check finished (100%)") << "nothing is left catching up";
  ASSERT_TRUE(frames_until([&] { return !search_pending(app->search); }));
  EXPECT_EQ(app->results.result_rows->size(), 4u);
  EXPECT_EQ(fs::last_write_time(index_bin()), saved_time) << "nothing was saved again";
}

TEST_F(AppLoading, AChangedFolderListBuildsTheIndexAgain) {
  add_file("a.txt");
  write_settings_file(tree_settings());
  build();
  ASSERT_TRUE(frames_until([&] { return loader_answered(app->channels) && !app->jobs.index_job; }));
  app.reset();

  // A second folder changes the key: the saved index no longer fits.
  const std::string other = temp_ / "other";
  fs::create_directories(other);
  std::ofstream(other + "/o.txt") << "o";
  Settings s = tree_settings();
  s.folders.push_back(other);
  write_settings_file(s);
  build();
  ASSERT_TRUE(frames_until([&] { return loader_answered(app->channels); }));
  ASSERT_TRUE(app->jobs.index_job) << "the whole index is built again";
  ASSERT_TRUE(frames_until([&] { return !app->jobs.index_job; }));
  EXPECT_EQ(app->window.notice, "Indexing finished (100%)");
  EXPECT_NE(read_index_key(index_bin()).find("other"), std::string::npos);
}

TEST_F(AppLoading, DemoRunLoadsTheSampleIndexAndWritesNothing) {
  build(AppStart{std::nullopt, "", true, std::nullopt});
  ASSERT_TRUE(frames_until([&] { return loader_answered(app->channels); }));
  EXPECT_FALSE(app->jobs.index_job);
  EXPECT_EQ(app->window.notice, "Saved index loaded | catching up changes");
  ASSERT_TRUE(frames_until([&] { return !search_pending(app->search) && app->results.result_rows->size() == 16; }));
  ASSERT_EQ(app->search.history.entries.size(), 6u);
  EXPECT_EQ(app->search.history.entries.front().query, "تقارير 2026") << "newest first";
  EXPECT_FALSE(app->search.history.file_path);
  EXPECT_FALSE(app->window.preset_banner);
  app.reset();
  EXPECT_FALSE(fs::exists(settings_folder() + "/NelvoFind.ini"));
  EXPECT_FALSE(fs::exists(index_bin()));
}

TEST_F(AppLoading, StatusStuckOnCatchingUpAfterAStartWithNothingDue) {
  add_file("a.txt");
  write_settings_file(tree_settings());
  build();
  ASSERT_TRUE(frames_until([&] { return loader_answered(app->channels) && !app->jobs.index_job; }));
  ASSERT_TRUE(frames_until_checked());
  app.reset();

  // The second start finds its index, nothing missing and no check due; the
  // notice that replaces "catching up" is translated like every other.
  Settings arabic = tree_settings();
  arabic.language = "ar";
  write_settings_file(arabic);
  host.unix_clock = static_cast<std::int64_t>(::time(nullptr));  // not before the check just stamped
  build();
  ASSERT_TRUE(frames_until([&] { return loader_answered(app->channels); }));
  ASSERT_FALSE(app->jobs.index_job);
  ASSERT_FALSE(app->jobs.check_job);
  EXPECT_EQ(app->window.notice, "اكتمل فحص التغييرات (100%)");
  ASSERT_TRUE(frames_until_settled());
  EXPECT_EQ(app->window.notice, "اكتمل فحص التغييرات (100%)") << "still true once the window is at rest";
}

TEST_F(AppLoading, IndexingPausedDefersTheFirstIndexing) {
  add_file("a.txt");
  Settings s = tree_settings();
  s.indexing_paused = true;
  write_settings_file(s);
  build();
  ASSERT_TRUE(frames_until([&] { return loader_answered(app->channels); }));
  EXPECT_FALSE(app->jobs.index_job);
  EXPECT_TRUE(app->window.index_requested);
}

}  // namespace
}  // namespace nv

namespace nv {
namespace {

TEST_F(AppLoading, AMissingFolderIsNotIndexedAgainWithEveryMountList) {
  add_file("a.txt");
  Settings s = tree_settings();
  s.folders.push_back(temp_ / "not-there");
  write_settings_file(s);
  build();
  ASSERT_TRUE(frames_until([&] { return loader_answered(app->channels) && !app->jobs.index_job; }));
  // The mount-list reader's answer while idle.
  app->channels.event_sender.send(MountListEvent{{}});
  handle_worker_events(*app, host);
  EXPECT_FALSE(app->jobs.index_job) << "a source without a root is indexed again on every mount list";
}

}  // namespace
}  // namespace nv
