// Recent searches: which entries the list offers, picking one, and when the
// current search is remembered.
#include "ui/state/recent_searches.h"

#include <fstream>

#include <gtest/gtest.h>

#include "ui/app/app_fixture.h"
#include "ui/panels/dialog_steps.h"
#include "ui/panels/search_row.h"
#include "ui/state/main_app.h"
#include "ui/state/timers.h"

namespace nv {
namespace {

using namespace std::chrono_literals;

// Without a path the history has no file behind it. The entries are appended directly, so they
// keep the order given, and the first query counts as the newest.
SearchHistory memory_history(std::vector<std::string> queries) {
  SearchHistory h = open_history(std::nullopt, 200, true);
  for (auto& q : queries) h.entries.push_back(HistoryEntry{std::move(q)});
  return h;
}

TEST(RecentSearches, TenWithoutTextEightWithText) {
  std::vector<std::string> queries;
  // Twelve matching entries exceed both limits, so the 10 and 8 below come from the limits and not
  // from a lack of entries.
  for (int i = 0; i < 12; ++i) queries.push_back("report " + std::to_string(i));
  const SearchHistory h = memory_history(queries);
  EXPECT_EQ(matching_recent_searches(h, true, "").size(), 10u);
  EXPECT_EQ(matching_recent_searches(h, true, "   ").size(), 10u) << "blank counts as no text";
  const auto with_text = matching_recent_searches(h, true, "report");
  ASSERT_EQ(with_text.size(), 8u);
  EXPECT_EQ(with_text.front().query, "report 0") << "newest first";
  EXPECT_TRUE(matching_recent_searches(h, false, "").empty()) << "history off";
}

TEST(RecentSearches, MatchingIgnoresCaseAndSurroundingSpaces) {
  const SearchHistory h = memory_history({"monthly report 2025", "budget", "\u062A\u0642\u0627\u0631\u064A\u0631 REPORT"});
  // The search text is trimmed and compared without regard to case, so it is found in the first
  // entry and in the capitals of the third; only "budget" drops out.
  const auto found = matching_recent_searches(h, true, "  Report  ");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].query, "monthly report 2025");
  EXPECT_TRUE(matching_recent_searches(h, true, "nothing like it").empty());
}

TEST(RecentSearches, ListShowsOnlyWhenSomethingMatches) {
  MainApp app;
  app.search.history = memory_history({"alpha"});
  app.search.recent_open = true;
  // The number of matches is passed in by hand here, so the rule for showing the list is tested
  // apart from the matching itself.
  EXPECT_TRUE(recent_list_shown(app, 1));
  app.search.search_text = "zzz";
  EXPECT_FALSE(recent_list_shown(app, 0)) << "text with no match: hidden, still open";
  EXPECT_TRUE(app.search.recent_open);
  app.settings.keep_history = false;
  EXPECT_TRUE(recent_list_shown(app, 0)) << "history off: the explanation and the panel";
  // Open preferences hide the list although recent_open is still true.
  app.window.preferences = PreferencesState{};
  EXPECT_FALSE(recent_list_shown(app, 0));
  // Closed again, so that the last check depends on recent_open alone.
  app.window.preferences.reset();
  app.search.recent_open = false;
  EXPECT_FALSE(recent_list_shown(app, 0));
}

TEST(RecentSearches, APickRestoresTextFilterAndFlagsByName) {
  MainApp app;
  app.search.history = memory_history({"first", "second"});
  app.search.recent_open = true;
  // The highlight and the current row start out set, so that the checks below can show the pick
  // clearing them.
  app.search.recent_highlight = 1;
  app.results.current_row = 4;
  const std::uint64_t sent = app.search.generation_sent;
  HistoryEntry picked{"second", 6};
  // Two flags are 1 and two are 0, so a copy that mixed up regex and whole_word, for example,
  // would fail the checks below.
  picked.case_sensitive = 1;
  picked.regex = 0;
  picked.whole_word = 1;
  picked.path = 0;
  pick_recent_search(app, picked);
  EXPECT_EQ(app.search.search_text, "second");
  EXPECT_EQ(app.search.filter_index, 6u);
  EXPECT_EQ(app.search.match_options.case_sensitive, 1);
  EXPECT_EQ(app.search.match_options.whole_word, 1);
  EXPECT_EQ(app.search.match_options.regex, 0);
  EXPECT_EQ(app.search.match_options.path, 0);
  EXPECT_EQ(app.search.history.entries.front(), picked) << "moved to the front";
  // The stored "second" had no filter or flags set, unlike the picked one. The size staying at 2
  // shows that the pick replaces the entry with the same text instead of adding another.
  EXPECT_EQ(app.search.history.entries.size(), 2u);
  EXPECT_FALSE(app.search.recent_open);
  EXPECT_FALSE(app.search.recent_highlight);
  EXPECT_FALSE(app.results.current_row);
  // The generation rises by exactly one: text, filter and flags together lead to one search, not
  // one each.
  EXPECT_EQ(app.search.generation_sent, sent + 1);

  // And back: the entry of the current state carries each flag under its name.
  app.search.match_options = MatchOptions{0, 0, 1, 1};  // case, whole word, path, regex
  const HistoryEntry e = current_history_entry(app.search);
  EXPECT_EQ(e.path, 1);
  EXPECT_EQ(e.regex, 1);
  EXPECT_EQ(e.whole_word, 0);
}

TEST(RecentSearches, LosingTheFocusWithTheListOpenRemembersOnceItCloses) {
  MainApp app;
  app.search.history = memory_history({});
  test::FakeHost host;
  app.search.search_text = "draft";
  // Assigning search_text alone does not count as an edit; this call marks it as one, which the
  // later steps depend on.
  search_text_edited(app, host);
  app.search.recent_open = true;
  // With the list open, leaving the box only sets save_on_close. The entry is made by the first
  // remember_after_list_closed call that finds the list closed.
  search_box_left(app);
  EXPECT_TRUE(app.search.history.entries.empty());
  EXPECT_TRUE(app.search.save_on_close);
  remember_after_list_closed(app);
  EXPECT_TRUE(app.search.history.entries.empty()) << "still open";
  app.search.recent_open = false;
  remember_after_list_closed(app);
  ASSERT_EQ(app.search.history.entries.size(), 1u);
  EXPECT_FALSE(app.search.search_edited);
  app.search.search_text = "draft 2";  // not an edit of the box
  // The call before has used up the pending request, so this one stores nothing although the text
  // has changed.
  remember_after_list_closed(app);
  EXPECT_EQ(app.search.history.entries.size(), 1u) << "once";

  // Without the list the loss of focus remembers at once.
  search_text_edited(app, host);
  search_box_left(app);
  EXPECT_EQ(app.search.history.entries.front().query, "draft 2");
}

TEST(RecentSearches, AFailedSaveIsANoticeAndTheSearchCountsAsRemembered) {
  testing::TempDir dir{"nvfind-recent"};
  std::ofstream(dir / "blocker") << "a file where the folder should be";
  MainApp app;
  // The parent of history.txt is a regular file, so the history can be opened but not saved.
  app.search.history = open_history(dir / "blocker/history.txt", 50, true);
  app.search.search_text = "abc";
  app.search.search_edited = true;
  // The failure is returned and shown as a notice, yet the entry stays in memory and the edit mark
  // is cleared, so the same text no longer counts as unsaved.
  EXPECT_FALSE(remember_current_search(app).has_value());
  EXPECT_EQ(app.window.notice.rfind("Could not save search history: ", 0), 0u) << app.window.notice;
  EXPECT_FALSE(app.search.search_edited);
  EXPECT_EQ(app.search.history.entries.size(), 1u);
}

TEST(RecentSearches, ThePreferencesRequestClearsTheHistoryOnce) {
  testing::TempDir dir{"nvfind-clear"};
  const std::string path = dir / "history.txt";
  MainApp app;
  app.search.history = open_history(path, 50, true);
  for (const char* q : {"one", "two"}) ASSERT_TRUE(add_history_entry(app.search.history, HistoryEntry{q}).has_value());
  test::FakeHost host;

  // Clearing takes two steps. This call only raises the question through clear_history_confirm;
  // clear_history_on_request acts once clear_history_requested is set, and resets it so that a
  // repeated call does not clear again.
  open_history_preferences(app, /*ask_clear=*/true);  // "Clear history" in the list
  ASSERT_TRUE(app.window.preferences);
  EXPECT_TRUE(app.window.preferences->clear_history_confirm);
  clear_history_on_request(app);
  EXPECT_EQ(app.search.history.entries.size(), 2u) << "nothing before the answer";

  app.window.preferences->clear_history_requested = true;  // answered with yes
  clear_history_on_request(app);
  EXPECT_TRUE(app.search.history.entries.empty());
  EXPECT_FALSE(app.window.preferences->clear_history_requested);
  // Cancel afterwards does not bring the history back.
  act_on_preferences_result(app, host, PreferencesResult::cancel);
  EXPECT_FALSE(app.window.preferences);
  EXPECT_TRUE(app.search.history.entries.empty());
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // The file is kept with its header line alone, so the clearing has reached the disk as well as
  // memory.
  EXPECT_EQ(text, "#nvfind-history 1\n");
}

using RememberTimers = test::AppFixture;

// Drives the whole application with a clock that moves only through advance(), so the one-second
// limit can be tested to the millisecond without real waiting. Each handle_worker_events call
// gives the application a chance to look at the clock.
TEST_F(RememberTimers, AfterOneSecondWithoutEditsWhileTheListIsClosed) {
  write_settings_file(tree_settings());
  build();
  // Start-up has to settle first: a loader answer, an index job or a pending search could
  // otherwise disturb the steps below.
  ASSERT_TRUE(frames_until([&] {
    return loader_answered(app->channels) && !app->jobs.index_job && !search_pending(app->search);
  }));
  // Does what typing in the box does: the text changes first, then the edit is reported, which
  // starts the second anew.
  auto type = [&](const std::string& text) {
    app->search.search_text = text;
    search_text_edited(*app, host);
  };
  type("ab");
  // Drops the delays recorded so far, so the one-second request found below must come from
  // handle_worker_events and not from the edit.
  host.forget();
  handle_worker_events(*app, host);
  EXPECT_NE(std::find(host.delays.begin(), host.delays.end(), 1s), host.delays.end()) << "a frame when the second is up";
  // Tests both sides of the limit: at 999 ms nothing is stored, at exactly 1000 ms the entry is
  // there.
  host.advance(999ms);
  handle_worker_events(*app, host);
  EXPECT_TRUE(app->search.history.entries.empty());
  host.advance(1ms);
  handle_worker_events(*app, host);
  ASSERT_EQ(app->search.history.entries.size(), 1u);
  EXPECT_EQ(app->search.history.entries[0].query, "ab");

  type("abc");
  app->search.recent_open = true;  // the list is open: nothing is remembered
  // Far past the second, so only the open list can be holding the entry back.
  host.advance(5s);
  handle_worker_events(*app, host);
  EXPECT_EQ(app->search.history.entries.size(), 1u);
  app->search.recent_open = false;
  // The clock has not moved since the list closed: the second had already passed, so the first
  // call afterwards stores the text.
  handle_worker_events(*app, host);
  ASSERT_EQ(app->search.history.entries.size(), 2u);
  EXPECT_EQ(app->search.history.entries[0].query, "abc") << "both kept, the longer one newest";
  // And it is in the file.
  SearchHistory reread = open_history(settings_folder() + "/history.txt", 50, true);
  // Whole entries are compared, so the filter and flags must survive the file as well as the text
  // and the order.
  EXPECT_EQ(reread.entries, app->search.history.entries);
}

}  // namespace
}  // namespace nv
