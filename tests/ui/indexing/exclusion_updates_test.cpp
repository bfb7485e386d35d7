// The window's side of exclusion changes: settings computed by a request and
// rebased onto the settings in force, the sources a rule would make vanish,
// the "Exclude source root?" question and its answers, the start of the
// exclusions update and its end.
#include "ui/indexing/exclusion_updates.h"

#include <gtest/gtest.h>

#include "core/index/entry_names.h"
#include "core/rules/rule_texts.h"
#include "core/settings/index_key.h"
#include "core/settings/rule_writers.h"
#include "core/settings/settings_matcher.h"
#include "kit/dialogs/message_buttons.h"
#include "ui/actions/apply_command.h"
#include "ui/app/app_fixture.h"
#include "ui/i18n/language_scope.h"
#include "ui/indexing/exclusion_request.h"
#include "ui/indexing/projection.h"
#include "ui/state/request_search.h"

namespace nv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// In Arabic the "Excluded {what}" row showed "tmp/.../kasan/" with its
// leading "/" at the far end: each excluded text reads left to right on its
// own inside the sentence.
TEST(ExclusionComputedEvent, EachExcludedTextIsIsolatedInARightToLeftInterface) {
  // The addition is put together by hand: settings that already hold the new rule, and the texts
  // to show for it. The event's description is made from the texts alone, so "*.log" appears
  // although no such rule was added.
  Settings before = default_settings();
  ExclusionAddition addition;
  addition.settings = clone_settings(before);
  ASSERT_TRUE(literal_path_rule(addition.settings, "/tmp/a/kasan"));
  addition.excluded_texts = {"/tmp/a/kasan/", "*.log"};
  {
    // The inner block ends the Arabic scope before the English one begins, so the two do not
    // overlap.
    testing::LanguageScope arabic(UiLanguage::arabic);
    // Works on a copy, because the English call below moves the addition away.
    EXPECT_EQ(exclusion_computed_event(before, ExclusionAddition{clone_settings(addition.settings),
                                                                 addition.excluded_texts, {}})
                  .description,
              "\u2066/tmp/a/kasan/\u2069, \u2066*.log\u2069");
  }
  testing::LanguageScope english(UiLanguage::english);
  // Outside a right-to-left interface the same texts are joined with a comma and nothing is put
  // around them.
  EXPECT_EQ(exclusion_computed_event(before, std::move(addition)).description, "/tmp/a/kasan/, *.log");
}

TEST(RebaseExclusionSettings, AChangeMadeMeanwhileSurvives) {
  Settings base = default_settings();
  // Three versions take part: base is what the request started from, computed is base plus the
  // request's rules, and current is what the user has made of base since. What computed has beyond
  // base is added to current.
  base.exclude_folders = {"/old"};
  // The quotes keep "a;b.txt" one rule although ";" separates rules; the split further down must
  // give it back whole.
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
  // A setting that has nothing to do with exclusions must come from current, not from the
  // request's older copy.
  current.dark_mode = !base.dark_mode;

  const Settings out = rebase_exclusion_settings(computed, base, current);
  // Computed holds /old and the new rule, base holds /old, so only the new rule counts as added.
  // Put after current's /mine it makes two entries, and /old does not return through the computed
  // copy.
  EXPECT_EQ(out.exclude_folders, (std::vector<std::string>{"/mine", computed.exclude_folders.back()}))
      << "the removed rule stays removed, the new one is appended";
  // "*.tmp" is the only file rule that computed has beyond base, so it goes after the user's
  // three.
  EXPECT_EQ(split_rule_items(out.exclude_files),
            (std::vector<std::string>{"*.bak", "a;b.txt", "*.log", "*.tmp"}))
      << out.exclude_files;
  // The switch was off in base and in current alike; adding a rule turns it on, since a rule that
  // is switched off would exclude nothing.
  EXPECT_TRUE(out.skip_rules_enabled);
  EXPECT_EQ(out.dark_mode, current.dark_mode);

  // Rules the request added that the user added too are not doubled; file
  // rules that gain nothing keep their text exactly.
  Settings same = clone_settings(current);
  same.exclude_folders.push_back(computed.exclude_folders.back());
  // The order and the double space are deliberate: a list that was split and joined again would
  // not come back with exactly these characters.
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
    // The sources are the three subfolders and not the tree itself, so a rule can make one of them
    // vanish while the others stay.
    s.folders = {tree() + "/docs", tree() + "/photos", tree() + "/music"};
    write_settings_file(s);
    build();
    ASSERT_TRUE(settle());
    host.forget();
  }

  bool settle() { return frames_until_settled(); }

  // Settings computed for "Any folder named {name}".
  ExclusionsComputedEvent folder_named(const std::string& name, std::vector<std::string> sources = {}) {
    // Starts from the settings in force at the moment of the call. A test that changes them
    // afterwards holds an event that is out of date, just as a slow worker would deliver.
    Settings next = clone_settings(app->settings);
    EXPECT_TRUE(name_rule(next, name, /*folder=*/true));
    // Gives a test the worker's answer without running the worker. The name serves as the
    // description, which later shows up in the question and in the undo offer.
    return ExclusionsComputedEvent{std::move(next), name, std::move(sources), std::nullopt};
  }

  // The shown row's entry with this full path.
  std::optional<EntryId> shown_entry(const std::string& path) {
    // Held until the function returns, so the index cannot change while paths are put together
    // from its entries.
    auto r = app->jobs.shared_index->read();
    // Looks through the rows on screen only: an entry that is in the index but hidden or not found
    // by the search gives an empty result.
    for (EntryId id : *app->results.result_rows) {
      if (entry_path(*r, id) == path) return id;
    }
    return std::nullopt;
  }

  // Hides the first row as a request on it would.
  void project_first_row() {
    // A failed ASSERT leaves only this helper, not the test that called it, so the test would go
    // on without a projection.
    ASSERT_FALSE(app->results.result_rows->empty());
    const EntryId id = (*app->results.result_rows)[0];
    project_exclusion_request(*app, ExclusionRequest{ExclusionRequestKind::name, ""}, std::vector<EntryId>{id});
    ASSERT_TRUE(app->results.projection);
  }
};

TEST_F(ExclusionUpdates, VanishingSources) {
  const std::vector<std::string> none;
  // The rule matches by name, and /photos is a source of that name, so it is reported with its
  // full path.
  EXPECT_EQ(vanishing_sources({}, folder_named("photos").settings, app->settings, none),
            std::vector<std::string>{tree() + "/photos"});
  // A rule for something inside a source leaves the source itself standing.
  EXPECT_EQ(vanishing_sources({}, folder_named("report.txt").settings, app->settings, none), none);
  // Named by the request already: listed once.
  EXPECT_EQ(vanishing_sources({tree() + "/photos"}, folder_named("photos").settings, app->settings, none),
            std::vector<std::string>{tree() + "/photos"});
  // A rule that excludes the folder the sources lie in makes all vanish.
  Settings all = clone_settings(app->settings);
  ASSERT_TRUE(literal_path_rule(all, tree()));
  // The sources are not named by the rule; they vanish because the folder above them does.
  EXPECT_EQ(vanishing_sources({}, all, app->settings, none).size(), 3u);
  // A source the rules in force exclude already is not asked about again.
  Settings already = folder_named("music").settings;
  Settings more = clone_settings(already);
  ASSERT_TRUE(name_rule(more, "photos", true));
  // Both versions exclude music and only the newer one excludes photos, so photos alone is new.
  EXPECT_EQ(vanishing_sources({}, more, already, none), std::vector<std::string>{tree() + "/photos"});
}

TEST_F(ExclusionUpdates, NoSourceVanishes_TheSettingsApplyAtOnce) {
  const Settings before = clone_settings(app->settings);
  handle_exclusions_computed(*app, host, folder_named("report.txt"));
  EXPECT_FALSE(app->window.exclusion_confirm);
  EXPECT_TRUE(exclusion_settings_differ(before, app->settings));
  ASSERT_TRUE(app->window.undo_offer);
  EXPECT_EQ(app->window.undo_offer->what, "report.txt");
  // The host's clock stands still unless it is moved, so the ten seconds can be compared exactly.
  EXPECT_EQ(app->window.undo_offer->deadline, host.clock + 10s);
  // The offer keeps the rules from before the change, which is what undo returns to.
  EXPECT_FALSE(exclusion_settings_differ(app->window.undo_offer->before, before));
  // The update may have started within the same call or still be waiting for the index, and either
  // is right here.
  EXPECT_TRUE(app->window.exclusion_update_running || app->window.pending_exclusion_update);
  ASSERT_TRUE(settle());
}

TEST_F(ExclusionUpdates, ASourceThatWouldVanishAsksFirst) {
  const Settings before = clone_settings(app->settings);
  project_first_row();
  handle_exclusions_computed(*app, host, folder_named("photos"));
  ASSERT_TRUE(app->window.exclusion_confirm);
  EXPECT_FALSE(exclusion_settings_differ(before, app->settings)) << "nothing applies before the answer";
  // Refers into the open question, so it must not be used after the second answer below has
  // replaced that question.
  const kit::MessageBox& box = app->window.exclusion_confirm->box;
  EXPECT_EQ(box.title, "Exclude source root?");
  EXPECT_EQ(box.text, "Excluding " + tree() + "/photos hides an entire source. Continue?");
  ASSERT_EQ(box.buttons.size(), 2u);
  EXPECT_EQ(box.buttons[0].kind, kit::ButtonKind::Accept);
  // Cancel is button 1, the index that both key checks below expect.
  EXPECT_EQ(box.buttons[1].kind, kit::ButtonKind::Cancel);
  EXPECT_TRUE(box.left_to_right);
  // Enter and Escape both decline.
  EXPECT_EQ(kit::resolve_message_keys(box.buttons, box.default_button, true, false), 1u);
  EXPECT_EQ(kit::resolve_message_keys(box.buttons, box.default_button, false, true), 1u);

  // A second answer replaces the open question; the first is neither applied
  // nor put back.
  handle_exclusions_computed(*app, host, folder_named("music"));
  ASSERT_TRUE(app->window.exclusion_confirm);
  // The description tells the two questions apart: the open one now belongs to the second answer.
  EXPECT_EQ(app->window.exclusion_confirm->description, "music");
  EXPECT_TRUE(app->results.projection) << "the rows stay hidden until the answer";
  EXPECT_FALSE(exclusion_settings_differ(before, app->settings));
}

TEST_F(ExclusionUpdates, TheAnswersOfTheQuestion) {
  const Settings before = clone_settings(app->settings);
  // Holds on to the list of rows as it was. Hiding puts a new list in result_rows and leaves this
  // one alone, so it can be compared later.
  const SharedIds shown = app->results.result_rows;
  {
    project_first_row();
    handle_exclusions_computed(*app, host, folder_named("photos"));
    ExclusionConfirm open = std::move(*app->window.exclusion_confirm);
    // Moving the value out does not empty the optional, so without the reset the question would
    // still count as open while its answer is handled.
    app->window.exclusion_confirm.reset();
    confirm_exclusion(*app, host, std::move(open), /*accepted=*/false);
    EXPECT_FALSE(exclusion_settings_differ(before, app->settings)) << "Cancel keeps the source";
    // Declining undoes everything the request had done ahead of the answer: the projection, the
    // mask and the shortened list of rows.
    EXPECT_FALSE(app->results.projection);
    EXPECT_FALSE(mask_hides_any(app->results.hidden_mask));
    EXPECT_EQ(*app->results.result_rows, *shown) << "the hidden rows are back";
  }
  {
    // Starts again from the same state, since declining put back both rows and settings.
    project_first_row();
    handle_exclusions_computed(*app, host, folder_named("photos"));
    ExclusionConfirm open = std::move(*app->window.exclusion_confirm);
    app->window.exclusion_confirm.reset();
    confirm_exclusion(*app, host, std::move(open), /*accepted=*/true);
    EXPECT_TRUE(exclusion_settings_differ(before, app->settings)) << "OK applies";
    ASSERT_TRUE(app->window.undo_offer);
    EXPECT_EQ(app->window.undo_offer->what, "photos");
    // Accepting leads to an exclusions update, which runs to its end here.
    ASSERT_TRUE(settle());
  }
}

TEST_F(ExclusionUpdates, TheRequestRebasesOntoTheSettingsInForce) {
  project_first_row();
  ExclusionsComputedEvent event = folder_named("report.txt");
  // The user changed the rules while the request ran.
  Settings changed = clone_settings(app->settings);
  changed.exclude_files = "*.log";
  changed.skip_rules_enabled = false;
  // Set directly and not through apply_settings, so no save, search or update starts and only the
  // difference between event and settings is tested.
  app->settings = clone_settings(changed);
  handle_exclusions_computed(*app, host, std::move(event));
  EXPECT_EQ(app->settings.exclude_files, "*.log");
  // The single entry is the rule from the event; the user's change brought a file rule and no
  // folder rule.
  ASSERT_EQ(app->settings.exclude_folders.size(), 1u);
  // The user had switched the rules off, but the rebased addition switches them on again, as in
  // the rebase test above.
  EXPECT_TRUE(app->settings.skip_rules_enabled);
  ASSERT_TRUE(settle());
}

TEST_F(ExclusionUpdates, ASourceRootRequestKeepsWhatChangedMeanwhile) {
  const std::optional<EntryId> photos = shown_entry(tree() + "/photos");
  ASSERT_TRUE(photos);
  // The last list is empty, so the paths have to come from the worker, which leaves time for the
  // changes that follow.
  request_exclusion(*app, host, ExclusionRequest{ExclusionRequestKind::folder_path, ""}, {*photos}, {});
  EXPECT_FALSE(app->results.projection) << "a source root is not hidden before the answer";
  // While the worker runs the user adds a rule and switches the theme.
  ASSERT_TRUE(extension_rule(app->settings, "log"));
  app->settings.dark_mode = !app->settings.dark_mode;
  // Remembered before the answer, to show that the request's older copy does not bring the former
  // theme back.
  const bool dark = app->settings.dark_mode;
  ASSERT_TRUE(frames_until([&] { return app->window.exclusion_confirm.has_value(); }));
  ExclusionConfirm open = std::move(*app->window.exclusion_confirm);
  app->window.exclusion_confirm.reset();
  confirm_exclusion(*app, host, std::move(open), /*accepted=*/true);
  EXPECT_EQ(app->settings.dark_mode, dark);
  const std::vector<std::string> files = split_rule_items(app->settings.exclude_files);
  // The user's file rule and, in the next check, the request's folder rule must both be in force:
  // neither side replaces the other.
  EXPECT_NE(std::find(files.begin(), files.end(), "*.log"), files.end()) << app->settings.exclude_files;
  EXPECT_TRUE(path_excluded_by_settings(app->settings, tree() + "/photos"));
  ASSERT_TRUE(settle());
}

TEST_F(ExclusionUpdates, ARequestThatAddsNoRuleEndsTheProjection) {
  const SharedIds shown = app->results.result_rows;
  project_first_row();
  // Makes sure that rows really were hidden; otherwise finding them all at the end would prove
  // nothing.
  EXPECT_NE(*app->results.result_rows, *shown);
  const Settings before = clone_settings(app->settings);
  // No entries are named, because an extension rule is complete with the text "mp3" in the
  // request.
  ExclusionRequestInputs in{app->channels.event_sender, {}, clone_settings(app->settings), {},
                            ExclusionRequest{ExclusionRequestKind::extension, "mp3"}, app->jobs.shared_index};
  Settings with_rule = clone_settings(app->settings);
  ASSERT_TRUE(extension_rule(with_rule, "mp3"));
  app->settings = clone_settings(with_rule);
  in.settings = clone_settings(with_rule);  // the rule is there already
  // Called as a plain function on the test's own thread, so its event is already in the channel
  // when it returns. Nothing changes in the window until the next line takes that event.
  exclusion_request_thread(in);
  take_app_events(*app, host);
  EXPECT_FALSE(app->results.projection);
  EXPECT_FALSE(mask_hides_any(app->results.hidden_mask));
  EXPECT_EQ(*app->results.result_rows, *shown);
  EXPECT_FALSE(app->window.undo_offer);
}

// Through the request itself, with the pairs from the drawn rows and from the
// worker: a rule in force already adds nothing, the rows come back and "Exclude
// from index" is offered again.
TEST_F(ExclusionUpdates, ARequestThatAddsNoRulePutsTheRowsBack) {
  const SharedIds shown = app->results.result_rows;
  const std::string mp3 = tree() + "/music/b.mp3";
  const std::optional<EntryId> id = shown_entry(mp3);
  ASSERT_TRUE(id);
  // The rule is in force, its update not run yet: the file is still shown.
  ASSERT_TRUE(name_rule(app->settings, "b.mp3", /*folder=*/false));
  // Copied after the rule was added, so the comparison at the end of each round asks whether the
  // request changed anything beyond it.
  const Settings before = clone_settings(app->settings);
  // First the path comes with the request, then the list stays empty and the worker looks the path
  // up in the index.
  for (const bool from_index : {false, true}) {
    std::vector<ExcludedItem> items;
    if (!from_index) items.push_back(ExcludedItem{mp3, false});
    request_exclusion(*app, host, ExclusionRequest{ExclusionRequestKind::name, ""}, {*id}, std::move(items));
    if (from_index) {
      // Only this round can see the hidden state: with the path at hand the request is settled
      // within the call, and the rows are back before it returns.
      EXPECT_TRUE(app->results.projection) << "hidden at once, before the worker answers";
      EXPECT_EQ(app->results.result_rows->size(), shown->size() - 1);
    }
    ASSERT_TRUE(frames_until([&] { return !app->results.projection; })) << from_index;
    EXPECT_FALSE(mask_hides_any(app->results.hidden_mask)) << from_index;
    EXPECT_EQ(*app->results.result_rows, *shown) << from_index;
    EXPECT_FALSE(app->window.undo_offer) << from_index;
    EXPECT_FALSE(app->window.exclusion_confirm) << from_index;
    EXPECT_FALSE(exclusion_settings_differ(before, app->settings)) << from_index;
    EXPECT_FALSE(command_facts(*app).exclusion_busy) << from_index << ": the request can be made again";
  }
}

TEST_F(ExclusionUpdates, AWorkerThatCannotStartChangesNothing) {
  const SharedIds shown = app->results.result_rows;
  const std::optional<EntryId> id = shown_entry(tree() + "/docs/report.txt");
  ASSERT_TRUE(id);
  const Settings before = clone_settings(app->settings);
  // The list of paths is left empty below, so the request depends on a worker and cannot finish
  // without one.
  app->threads.refuse_new_threads_for_tests(true);
  request_exclusion(*app, host, ExclusionRequest{ExclusionRequestKind::name, ""}, {*id}, {});
  // Allowed again before the checks, so the refusal touches this one request and nothing that runs
  // later.
  app->threads.refuse_new_threads_for_tests(false);
  EXPECT_EQ(app->window.notice, "Could not start a background task; try again in a moment");
  EXPECT_FALSE(app->results.projection);
  EXPECT_EQ(*app->results.result_rows, *shown) << "the hidden row is back";
  EXPECT_FALSE(exclusion_settings_differ(before, app->settings));
  EXPECT_FALSE(app->window.undo_offer);
  // A request that never started must not leave the busy flag behind, or the command would stay
  // unavailable.
  EXPECT_FALSE(command_facts(*app).exclusion_busy);
}

TEST_F(ExclusionUpdates, AppliedWithoutAndWithAWaitingUpdate) {
  // Taken before the row is hidden, because hiding sends a search as well.
  const std::uint64_t generation = app->search.generation_sent;
  {
    project_first_row();
    // Leaves the mask in place without its projection, which is the state while an update runs.
    app->results.projection.reset();  // moved into the undo offer by then
    app->window.exclusion_update_running = true;
    app->jobs.live_worker->hold_live_changes = true;
    app->window.notice = "Updating exclusions...";
    // An event without an error text means success.
    handle_exclusions_applied(*app, host, ExclusionsAppliedEvent{});
    EXPECT_EQ(app->window.notice, "Exclusions updated");
    EXPECT_FALSE(app->window.exclusion_update_running);
    EXPECT_FALSE(app->jobs.live_worker->hold_live_changes);
    EXPECT_FALSE(mask_hides_any(app->results.hidden_mask)) << "the index holds no excluded entry now";
    // Hiding the row accounts for one search, so anything above generation + 1 comes from the end
    // of the update.
    EXPECT_GT(app->search.generation_sent, generation + 1) << "the search runs again";
    EXPECT_TRUE(app->channels.live_status) << "live monitoring starts again";
    ASSERT_TRUE(settle());
  }
  {
    project_first_row();
    app->results.projection.reset();
    app->window.exclusion_update_running = true;
    // One more change is waiting, so the end of this update is not the end of the work.
    app->window.pending_exclusion_update = clone_settings(app->settings);
    // Read after the row was hidden, so only the searches of the two calls below are counted.
    const std::uint64_t before = app->search.generation_sent;
    app->window.notice = "Updating exclusions...";
    handle_exclusions_applied(*app, host, ExclusionsAppliedEvent{});
    EXPECT_EQ(app->window.notice, "Updating exclusions...") << "the next update is still to come";
    // The first call cleared the flag, so it is set again to let a second update end, this time
    // with an error.
    app->window.exclusion_update_running = true;
    handle_exclusions_applied(*app, host, ExclusionsAppliedEvent{"No space left on device"});
    // A failure is reported at once, even with another update waiting, whereas success stays
    // silent until the last one is through.
    EXPECT_EQ(app->window.notice, "Could not update exclusions: No space left on device");
    EXPECT_TRUE(app->jobs.live_worker->hold_live_changes) << "live changes wait for the next update";
    // Until the waiting update has run, the index may still hold entries that the new rules
    // exclude, so they stay masked.
    EXPECT_TRUE(mask_hides_any(app->results.hidden_mask));
    // Each of the two calls sends one search, the failed one included.
    EXPECT_EQ(app->search.generation_sent, before + 2);
    EXPECT_FALSE(app->channels.live_status) << "no live monitoring while an update waits";
    // Taken out by hand, since this change was put there only for the test.
    app->window.pending_exclusion_update.reset();
  }
}

TEST_F(ExclusionUpdates, TheUpdateWaitsUntilTheIndexIsFree) {
  struct Case {
    const char* what;
    // Brings about one obstacle on the idle application, so each case shows that its obstacle is
    // enough to hold the update back.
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
    // Set anew for each case, so every round has a change that could start.
    app->window.pending_exclusion_update = clone_settings(app->settings);
    c.set(*app);
    // The first case sets this flag itself, so the check below asks whether it stayed the same and
    // not whether it is false.
    const bool running = app->window.exclusion_update_running;
    start_exclusions_update(*app, host);
    EXPECT_TRUE(app->window.pending_exclusion_update) << c.what;
    EXPECT_EQ(app->window.exclusion_update_running, running) << c.what;
    EXPECT_FALSE(app->jobs.exclusion_job) << c.what;
    // All six obstacles are cleared whichever one was set, so that the next case starts with none.
    app->window.exclusion_update_running = false;
    app->jobs.index_job.reset();
    app->jobs.check_job.reset();
    // A loader channel that is present and has delivered nothing means the loader is still at
    // work; none at all counts as answered.
    app->channels.loader_result.reset();
    app->settings.indexing_paused = false;
    app->jobs.save_running->store(false);
  }
  // Free: the waiting settings go to the worker, whose answer ends the run.
  start_exclusions_update(*app, host);
  // The change moves from waiting to running and is never in both places; the job exists until the
  // worker's answer is handled.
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
  // The change must still be waiting after the failed start, or the rules in force and the index
  // would drift apart for good.
  EXPECT_TRUE(app->window.pending_exclusion_update);
  EXPECT_FALSE(app->window.exclusion_update_running);
  EXPECT_EQ(app->window.notice, "Could not start a background task; try again in a moment");
  app->window.pending_exclusion_update.reset();
}

TEST(ExclusionTargetsSourceRoot, Cases) {
  // 0 root folder, 1 folder in it, 2 file in 1, 3 file in the root, 4 a file
  // without a folder.
  const std::vector<std::uint32_t> parents{kNoEntry, 0, 1, 0, kNoEntry};
  // One flag per entry, 1 for a folder, at the same position as its parent in the list above.
  const std::vector<std::uint8_t> folders{1, 1, 0, 0, 0};
  const ExclusionRequest by_path{ExclusionRequestKind::folder_path, ""};
  const ExclusionRequest by_name{ExclusionRequestKind::name, ""};
  struct Case {
    ExclusionRequest request;
    std::vector<EntryId> ids;
    bool root;
  };
  // By path, a file stands for the folder it lies in: entry 3 leads to root 0 and entry 2 only to
  // folder 1. By name, entry 3 means just the file. In {1, 0} one root among several is enough.
  // Entry 4 has no folder to name, and 7 lies past the five entries, which counts as a root so
  // that the user is asked.
  const Case cases[] = {
      {by_path, {1}, false}, {by_path, {2}, false},  {by_path, {0}, true},   {by_path, {3}, true},
      {by_name, {3}, false}, {by_name, {1, 0}, true}, {by_path, {4}, false}, {by_name, {7}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exclusion_targets_source_root(c.request, c.ids, parents, folders), c.root)
        << static_cast<int>(c.request.kind) << " " << c.ids[0];
  }
}

TEST_F(ExclusionUpdates, AProjectionHidesTheEntriesAndWhatLiesBelow) {
  const SharedIds shown = app->results.result_rows;
  const std::optional<EntryId> photos = shown_entry(tree() + "/photos");
  ASSERT_TRUE(photos);
  // A selection has to exist first, or finding it empty afterwards would say nothing.
  add_selection_range(app->results.selection, 0, 1);
  const std::uint64_t generation = app->search.generation_sent;
  project_exclusion_request(*app, ExclusionRequest{ExclusionRequestKind::folder_path, ""},
                            std::vector<EntryId>{*photos});
  EXPECT_EQ(app->results.result_rows->size(), shown->size() - 2) << "the folder and its file";
  EXPECT_TRUE(app->results.selection.empty());
  // Hiding moves the search number on, so an answer to an older search can no longer put the
  // hidden rows back.
  EXPECT_EQ(app->search.generation_sent, generation + 1);
  EXPECT_FALSE(search_pending(app->search)) << "a running search no longer counts";
  // A result of the same search arriving meanwhile comes out filtered.
  request_search(*app, SearchRequestKind::query_changed);
  ASSERT_TRUE(frames_until([&] { return !search_pending(app->search); }));
  // The new search finds the photos folder and its file again, since the index still holds them;
  // the mask takes them out of the result.
  EXPECT_EQ(app->results.result_rows->size(), shown->size() - 2);
  clear_exclusion_projection(app->results);
  // The full list comes back without another search.
  EXPECT_EQ(*app->results.result_rows, *shown);
  EXPECT_FALSE(mask_hides_any(app->results.hidden_mask));
}

TEST_F(ExclusionUpdates, SettingsWithTheRulesInForceOnlyEndTheProjection) {
  project_first_row();
  const Settings before = clone_settings(app->settings);
  // The same rules as before leave nothing to apply: the rows come back, and there is neither an
  // undo offer nor an update.
  project_exclusion_settings(*app, host, clone_settings(app->settings), "nothing");
  EXPECT_FALSE(app->results.projection);
  EXPECT_FALSE(mask_hides_any(app->results.hidden_mask));
  EXPECT_FALSE(app->window.undo_offer);
  EXPECT_FALSE(app->window.pending_exclusion_update || app->window.exclusion_update_running);
}

TEST_F(ExclusionUpdates, WithoutAProjectionTheSelectionIsHidden) {
  const SharedIds shown = app->results.result_rows;
  add_selection_range(app->results.selection, 0, 2);
  // Copied out beforehand, because rows are replaced by the call and positions 0 and 1 would then
  // name other entries.
  const std::vector<EntryId> selected{(*shown)[0], (*shown)[1]};
  project_exclusion_settings(*app, host, folder_named("report.txt").settings, "report.txt");
  // At most this many, not exactly: hiding a selected folder also hides what lies below it.
  EXPECT_LE(app->results.result_rows->size(), shown->size() - 2);
  for (EntryId id : *app->results.result_rows) {
    EXPECT_TRUE(id != selected[0] && id != selected[1]) << "a selected row is still shown";
  }
  ASSERT_TRUE(app->window.undo_offer);
  ASSERT_TRUE(app->window.undo_offer->snapshot) << "the rows shown before, for the undo";
  // The offer carries the full list from before, so undo can show it at once without waiting for a
  // search.
  EXPECT_EQ(*app->window.undo_offer->snapshot->result_rows, *shown);
  ASSERT_TRUE(settle());
}

TEST_F(ExclusionUpdates, UndoPutsTheRowsBackOnlyForTheSameSearch) {
  const SharedIds shown = app->results.result_rows;
  const Settings before = clone_settings(app->settings);
  // The second round needs the first to have restored rows and rules completely, which the end of
  // the loop checks.
  for (const bool same_search : {true, false}) {
    add_selection_range(app->results.selection, 0, 1);
    project_exclusion_settings(*app, host, folder_named("report.txt").settings, "report.txt");
    // Makes the rows on screen belong to another query, so the list kept for undo no longer fits
    // them.
    if (!same_search) app->search.shown_query->text = "another";
    undo_exclusion(*app, host);
    EXPECT_FALSE(app->window.undo_offer);
    EXPECT_FALSE(mask_hides_any(app->results.hidden_mask));
    EXPECT_FALSE(exclusion_settings_differ(before, app->settings)) << same_search;
    // The kept rows return only in the round with the same query. In the other the rules are
    // undone all the same, but the rows have to wait for a search.
    EXPECT_EQ(*app->results.result_rows == *shown, same_search);
    ASSERT_TRUE(settle());
    EXPECT_EQ(*app->results.result_rows, *shown) << "the search runs again after the update";
  }
  // Without an offer the call must leave the settings alone.
  undo_exclusion(*app, host);  // nothing to undo
  EXPECT_FALSE(exclusion_settings_differ(before, app->settings));
}

TEST_F(ExclusionUpdates, ARequestOnASourceRootAsksWithoutHidingFirst) {
  const SharedIds shown = app->results.result_rows;
  const std::optional<EntryId> photos = shown_entry(tree() + "/photos");
  ASSERT_TRUE(photos);
  const Settings before = clone_settings(app->settings);
  request_exclusion(*app, host, ExclusionRequest{ExclusionRequestKind::folder_path, ""},
                    {*photos}, {{tree() + "/photos", true}});
  EXPECT_FALSE(app->results.projection);
  EXPECT_EQ(*app->results.result_rows, *shown) << "nothing is hidden before the answer";
  // No frame runs between the request and this check: with the path given, the question opens
  // within the call itself.
  ASSERT_TRUE(app->window.exclusion_confirm);
  EXPECT_FALSE(exclusion_settings_differ(before, app->settings));

  // The worker's path names the same source.
  app->window.exclusion_confirm.reset();
  // This time without the path, so the question can open only after the worker has read it from
  // the index and its event was taken.
  request_exclusion(*app, host, ExclusionRequest{ExclusionRequestKind::folder_path, ""},
                    {*photos}, {});
  ASSERT_TRUE(frames_until([&] { return app->window.exclusion_confirm.has_value(); }));
  EXPECT_EQ(app->window.exclusion_confirm->description, tree() + "/photos");
}

TEST_F(ExclusionUpdates, TheWorkerSkipsEntriesRemovedMeanwhile) {
  const std::optional<EntryId> report = shown_entry(tree() + "/docs/report.txt");
  ASSERT_TRUE(report);
  {
    // The block releases the write access before the worker function runs, which needs to read the
    // same index.
    auto w = app->jobs.shared_index->write();
    w->remove_entries(std::vector<EntryId>{*report});
  }
  // The entry was picked while it existed and is gone by the time the worker looks, as when a file
  // is deleted just after the click.
  ExclusionRequestInputs in{app->channels.event_sender, {*report}, clone_settings(app->settings), {},
                            ExclusionRequest{ExclusionRequestKind::name, ""}, app->jobs.shared_index};
  exclusion_request_thread(in);
  // Drained directly and not handled by the window, so the event itself can be examined.
  std::vector<AppEvent> sent = app->channels.event_receiver->drain();
  // An answer comes even when nothing is left to exclude; the window needs it to end the
  // projection and put the rows back.
  ASSERT_EQ(sent.size(), 1u);
  const auto* computed = std::get_if<ExclusionsComputedEvent>(&sent[0]);
  ASSERT_TRUE(computed);
  EXPECT_TRUE(computed->description.empty()) << "nothing left to exclude adds no rule";
}

}  // namespace
}  // namespace nv
