// The window's side of exclusion changes: settings computed by a request and
// rebased onto the settings in force, the sources a rule would make vanish,
// the "Exclude source root?" question and its answers, the start of the
// exclusions update and its end.
#include "ui/app/exclusion_updates.h"

#include <gtest/gtest.h>

#include "core/rules/rule_texts.h"
#include "core/settings/index_key.h"
#include "core/settings/rule_writers.h"
#include "kit/dialogs/message_buttons.h"
#include "ui/app/app_fixture.h"

namespace nv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(RebaseExclusionSettings, AChangeMadeMeanwhileSurvives) {
  Settings base = default_settings();
  base.exclude_folders = {"/old"};
  base.exclude_files = "*.bak; \"a;b.txt\"";
  base.skip_rules_enabled = false;

  // The request added one folder rule and one file rule to its copy.
  Settings computed = clone_settings(base);
  ASSERT_TRUE(literal_path_rule(computed, "/data/cache"));
  ASSERT_TRUE(extension_rule(computed, "tmp"));

  // Meanwhile the user removed /old, added /mine and a file rule, and
  // changed an unrelated setting.
  Settings current = clone_settings(base);
  current.exclude_folders = {"/mine"};
  current.exclude_files = "*.bak; \"a;b.txt\"; *.log";
  current.dark_mode = !base.dark_mode;

  const Settings out = rebase_exclusion_settings(computed, base, current);
  EXPECT_EQ(out.exclude_folders, (std::vector<std::string>{"/mine", computed.exclude_folders.back()}))
      << "the removed rule stays removed, the new one is appended";
  EXPECT_EQ(split_rule_items(out.exclude_files),
            (std::vector<std::string>{"*.bak", "a;b.txt", "*.log", "*.tmp"}))
      << out.exclude_files;
  EXPECT_TRUE(out.skip_rules_enabled);
  EXPECT_EQ(out.dark_mode, current.dark_mode);

  // Rules the request added that the user added too are not doubled; file
  // rules that gain nothing keep their text exactly.
  Settings same = clone_settings(current);
  same.exclude_folders.push_back(computed.exclude_folders.back());
  same.exclude_files = "*.tmp,  *.bak";
  const Settings again = rebase_exclusion_settings(computed, base, same);
  EXPECT_EQ(again.exclude_folders, same.exclude_folders);
  EXPECT_EQ(again.exclude_files, "*.tmp,  *.bak");
}

// An application object with the tree indexed, its loader answered and no
// search pending, with three sources inside the tree.
class ExclusionUpdates : public test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    add_file("docs/report.txt");
    add_file("photos/a.jpg");
    add_file("music/b.mp3");
    Settings s = tree_settings();
    s.folders = {tree() + "/docs", tree() + "/photos", tree() + "/music"};
    write_settings_file(s);
    build();
    ASSERT_TRUE(settle());
    host.forget();
  }

  bool settle() {
    return frames_until([&] {
      return loader_answered(*app) && !app->jobs.index_job && !app->jobs.check_job && !search_pending(*app) &&
             !app->channels.live_status && !app->window.exclusion_update_running &&
             !app->window.pending_exclusion_update;
    });
  }

  // Settings computed for "Any folder named {name}".
  ExclusionsComputedEvent folder_named(const std::string& name, std::vector<std::string> sources = {}) {
    Settings next = clone_settings(app->settings);
    EXPECT_TRUE(name_rule(next, name, /*folder=*/true));
    return ExclusionsComputedEvent{std::move(next), name, std::move(sources)};
  }

  // Hides the first row as a projection does.
  void project_first_row() {
    ASSERT_FALSE(app->results.result_rows->empty());
    const EntryId id = (*app->results.result_rows)[0];
    const ParentList& parents = *app->results.entry_parents;
    app->results.hidden_mask = build_hidden_mask(std::vector<EntryId>{id}, {parents.data(), parents.size()});
  }
};

TEST_F(ExclusionUpdates, VanishingSources) {
  const std::vector<std::string> none;
  EXPECT_EQ(vanishing_sources({}, folder_named("photos").settings, app->settings, none),
            std::vector<std::string>{tree() + "/photos"});
  EXPECT_EQ(vanishing_sources({}, folder_named("report.txt").settings, app->settings, none), none);
  // Named by the request already: listed once.
  EXPECT_EQ(vanishing_sources({tree() + "/photos"}, folder_named("photos").settings, app->settings, none),
            std::vector<std::string>{tree() + "/photos"});
  // A rule that excludes the folder the sources lie in makes all vanish.
  Settings all = clone_settings(app->settings);
  ASSERT_TRUE(literal_path_rule(all, tree()));
  EXPECT_EQ(vanishing_sources({}, all, app->settings, none).size(), 3u);
  // A source the rules in force exclude already is not asked about again.
  Settings already = folder_named("music").settings;
  Settings more = clone_settings(already);
  ASSERT_TRUE(name_rule(more, "photos", true));
  EXPECT_EQ(vanishing_sources({}, more, already, none), std::vector<std::string>{tree() + "/photos"});
}

TEST_F(ExclusionUpdates, AppliedWithoutAndWithAWaitingUpdate) {
  const std::uint64_t generation = app->search.generation_sent;
  {
    project_first_row();
    app->window.exclusion_update_running = true;
    app->jobs.live_worker->hold_live_changes = true;
    handle_exclusions_applied(*app, host, ExclusionsAppliedEvent{});
    EXPECT_FALSE(app->window.exclusion_update_running);
    EXPECT_FALSE(app->jobs.live_worker->hold_live_changes);
    EXPECT_FALSE(mask_hides_any(app->results.hidden_mask)) << "the index holds no excluded entry now";
    EXPECT_EQ(app->search.generation_sent, generation + 1) << "the search runs again";
    EXPECT_TRUE(app->channels.live_status) << "live monitoring starts again";
    ASSERT_TRUE(settle());
  }
  {
    project_first_row();
    app->window.exclusion_update_running = true;
    app->window.pending_exclusion_update = clone_settings(app->settings);
    const std::uint64_t before = app->search.generation_sent;
    handle_exclusions_applied(*app, host, ExclusionsAppliedEvent{"No space left on device"});
    EXPECT_EQ(app->window.notice, "Could not update exclusions: No space left on device");
    EXPECT_TRUE(app->jobs.live_worker->hold_live_changes) << "live changes wait for the next update";
    EXPECT_TRUE(mask_hides_any(app->results.hidden_mask));
    EXPECT_EQ(app->search.generation_sent, before + 1);
    EXPECT_FALSE(app->channels.live_status) << "no live monitoring while an update waits";
    app->window.pending_exclusion_update.reset();
  }
}

TEST_F(ExclusionUpdates, TheUpdateWaitsUntilTheIndexIsFree) {
  struct Case {
    const char* what;
    std::function<void(MainApp&)> set;
  };
  const Case cases[] = {
      {"an update runs", [](MainApp& a) { a.window.exclusion_update_running = true; }},
      {"an index job runs", [](MainApp& a) { a.jobs.index_job = IndexJob{new_index_progress(), a.jobs.shared_index, 0}; }},
      {"a change check runs", [](MainApp& a) { a.jobs.check_job = new_index_progress(); }},
      {"the loader has not answered",
       [](MainApp& a) { a.channels.loader_result = std::make_shared<Channel<LoaderResult>>(); }},
      {"indexing is paused", [](MainApp& a) { a.settings.indexing_paused = true; }},
      {"a background save runs", [](MainApp& a) { a.jobs.save_running->store(true); }},
  };
  for (const Case& c : cases) {
    app->window.pending_exclusion_update = clone_settings(app->settings);
    c.set(*app);
    const bool running = app->window.exclusion_update_running;
    start_exclusions_update(*app, host);
    EXPECT_TRUE(app->window.pending_exclusion_update) << c.what;
    EXPECT_EQ(app->window.exclusion_update_running, running) << c.what;
    EXPECT_FALSE(app->jobs.exclusion_job) << c.what;
    app->window.exclusion_update_running = false;
    app->jobs.index_job.reset();
    app->jobs.check_job.reset();
    app->channels.loader_result.reset();
    app->settings.indexing_paused = false;
    app->jobs.save_running->store(false);
  }
  // Free: the waiting settings go to the worker, whose answer ends the run.
  start_exclusions_update(*app, host);
  EXPECT_FALSE(app->window.pending_exclusion_update);
  EXPECT_TRUE(app->window.exclusion_update_running);
  EXPECT_TRUE(app->jobs.exclusion_job);
  ASSERT_TRUE(settle());
  EXPECT_FALSE(app->jobs.exclusion_job);

  // A worker the system refuses leaves the change waiting.
  app->window.pending_exclusion_update = clone_settings(app->settings);
  app->threads.refuse_new_threads_for_tests(true);
  start_exclusions_update(*app, host);
  app->threads.refuse_new_threads_for_tests(false);
  EXPECT_TRUE(app->window.pending_exclusion_update);
  EXPECT_FALSE(app->window.exclusion_update_running);
  EXPECT_EQ(app->window.notice, "Could not start a background task; try again in a moment");
  app->window.pending_exclusion_update.reset();
}

}  // namespace
}  // namespace nv
