// The window's side of the change check: when a check may start, and a real
// check started from the window over an indexed tree, taken back by the frame.
#include "ui/indexing/change_check_start.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "core/index/entry_names.h"
#include "core/live/check_history.h"
#include "core/settings/index_sources.h"
#include "ui/app/app_fixture.h"

namespace nv {
namespace {

namespace fs = std::filesystem;

TEST(ChangeCheckGate, EachConditionAloneRefuses) {
  EXPECT_TRUE(change_check_may_start(ChangeCheckGate{}));
  bool ChangeCheckGate::*fields[] = {
      &ChangeCheckGate::indexing_paused,  &ChangeCheckGate::first_run_setup_open,
      &ChangeCheckGate::check_running,    &ChangeCheckGate::index_job_running,
      &ChangeCheckGate::loader_pending,   &ChangeCheckGate::save_running,
      &ChangeCheckGate::closing,          &ChangeCheckGate::exclusion_update_running_or_waiting,
      &ChangeCheckGate::demo,
  };
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    ChangeCheckGate g;
    g.*fields[i] = true;
    EXPECT_FALSE(change_check_may_start(g)) << "condition " << i;
  }
}

// An application object that has indexed the tree and is idle.
class ChangeCheckStart : public test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    add_file("docs/a.txt");
    write_settings_file(tree_settings());
    build();
    ASSERT_TRUE(frames_until([&] {
      return loader_answered(app->channels) && !app->jobs.index_job && !app->jobs.check_job;
    }));
  }

  bool indexed(const std::string& relative) {
    const std::string path = tree() + "/" + relative;
    auto r = app->jobs.shared_index->read();
    for (EntryId id = 0; id < r->entry_total(); ++id)
      if (r->record(id).live() && entry_path(*r, id) == path) return true;
    return false;
  }
};

TEST_F(ChangeCheckStart, RefreshChecksEverySourceAndTheFrameTakesTheCheckBack) {
  add_file("docs/new/b.txt");
  fs::remove(tree() + "/docs/a.txt");
  // Folder times are whole seconds: give the changed folder a time of its own.
  fs::last_write_time(tree() + "/docs", fs::last_write_time(tree() + "/docs") + std::chrono::seconds(5));
  start_change_check(*app, host, std::nullopt);
  ASSERT_TRUE(app->jobs.check_job);
  EXPECT_EQ(app->timers.last_check_started, host.clock);
  EXPECT_TRUE(app->jobs.live_worker->hold_live_changes);
  // A second start while one runs does nothing.
  auto first = app->jobs.check_job;
  start_change_check(*app, host, std::nullopt);
  EXPECT_EQ(app->jobs.check_job, first);

  ASSERT_TRUE(frames_until([&] { return !app->jobs.check_job; }));
  EXPECT_EQ(app->window.notice, "Change check finished (100%)");
  EXPECT_FALSE(app->jobs.live_worker->hold_live_changes);
  EXPECT_TRUE(indexed("docs/new/b.txt"));
  EXPECT_FALSE(indexed("docs/a.txt"));
  // The history came back through the event channel and lies beside the index.
  ASSERT_TRUE(frames_until([&] { return app->jobs.check_history.contains(tree()); }));
  EXPECT_GT(app->jobs.check_history.at(tree()).last_success, 0);
  EXPECT_TRUE(fs::exists(settings_folder() + "/index.checks"));
  EXPECT_TRUE(fs::exists(settings_folder() + "/index.journal"));
}

TEST_F(ChangeCheckStart, RefusedChecksLeaveNoTrace) {
  app->settings.indexing_paused = true;
  start_change_check(*app, host, std::nullopt);
  EXPECT_FALSE(app->jobs.check_job);
  app->settings.indexing_paused = false;
  host.closing = true;
  start_change_check(*app, host, std::nullopt);
  EXPECT_FALSE(app->jobs.check_job);
  EXPECT_FALSE(app->timers.last_check_started.has_value() && *app->timers.last_check_started == host.clock);
}

TEST_F(ChangeCheckStart, TheSchedulerChecksDueSourcesFiveMinutesAfterTheLastStart) {
  ASSERT_TRUE(frames_until_checked());  // the check of every source after the build
  ASSERT_TRUE(frames_until([&] { return app->jobs.check_history.contains(tree()); }));
  const std::int64_t now = host.unix_clock;

  // Checked completely an hour ago: nothing starts, however long the window idles.
  app->jobs.check_history = {{tree(), {now - 3600, now - 3600}}};
  host.advance(std::chrono::seconds(301));
  handle_worker_events(*app, host);
  EXPECT_FALSE(app->jobs.check_job);

  // Due (a day old), yet the scheduler looks only 300 s after the last start.
  app->jobs.check_history = {{tree(), {now - 86400, now - 86400}}};
  app->timers.last_check_started = host.now();
  host.advance(std::chrono::seconds(300));
  handle_worker_events(*app, host);
  EXPECT_FALSE(app->jobs.check_job);
  host.advance(std::chrono::seconds(1));
  handle_worker_events(*app, host);
  ASSERT_TRUE(app->jobs.check_job);
  EXPECT_EQ(app->timers.last_check_started, host.now());
  ASSERT_TRUE(frames_until([&] { return !app->jobs.check_job; }));
  EXPECT_EQ(app->window.notice, "Change check finished (100%)");
}

TEST_F(ChangeCheckStart, FullCheckRequestIsTakenOnce) {
  request_full_check(app->jobs);
  EXPECT_TRUE(take_full_check_request(app->jobs));
  EXPECT_FALSE(take_full_check_request(app->jobs));
}

}  // namespace
}  // namespace nv
