// The status bar's texts: the background status in its fourteen cases, the
// result summary, the selection count and the count of exclusion rules.
#include "ui/state/status_texts.h"

#include <gtest/gtest.h>

#include "ui/i18n/language_scope.h"
#include "ui/state/main_app.h"

namespace nv {
namespace {

using namespace std::chrono_literals;

// The same phase number means different steps for different jobs: phase 1 is "Preparing directory
// lookup" for the loader and "Preparing change lookup" for a check. A progress object therefore
// has no text until it is put into one of the view's job fields.
std::shared_ptr<IndexProgress> progress(std::uint64_t phase, std::uint64_t done = 0, std::uint64_t total = 0,
                                        std::uint64_t count = 0) {
  auto p = new_index_progress();
  p->phase = phase;
  p->done = done;
  p->total = total;
  p->count = count;
  return p;
}

TEST(BackgroundStatus, FourteenCases) {
  testing::LanguageScope english(UiLanguage::english);
  auto loader = progress(0, 50, 200);
  auto loader_preparing = progress(1);
  auto check = progress(0, 3, 4, 1234567);
  check->source_number = 2;
  check->source_count = 3;
  auto check_applying = progress(4);
  auto check_preparing = progress(1);
  auto save = progress(0, 1, 4);
  auto sorting = progress(2);
  sorting->source_number = 1;
  sorting->source_count = 2;
  auto saving = progress(3);
  auto archives = progress(5, 1500, 3000);
  auto scan = progress(0, 0, 0, 250000);
  // A scan's bar is not taken from done and total, which are both 0 here, but from the folders
  // listed: 4 of 10 gives the 0.4 of case 14.
  scan->root_expected = 10;
  scan->root_listed = 4;

  struct Case {
    const char* name;
    StatusView view;
    // The expected value holds the text, whether a bar is shown and how far it is filled. Cases
    // that name only a text expect no bar.
    StatusText want;
  };
  StatusView idle;
  // The time is cut to whole milliseconds, not rounded: 1,004,900 microseconds show as 1004 ms,
  // where rounding would give 1005.
  idle.last_search_time = 1004900us;
  // Each view starts as a copy of the idle one, so a case differs from idle only in the fields it
  // sets.
  auto with = [&](auto change) {
    StatusView v = idle;
    change(v);
    return v;
  };
  // Several cases set more than one state to fix which wins: a pending search beats the pause and
  // the loader, the pause beats the jobs, the loader and the check's sorting rival show their
  // order too, as the loader beats an index job, an index job beats a check and a check beats a
  // save. The views hold raw pointers, so the progress objects above must live until the loop
  // ends.
  const Case cases[] = {
      {"1 sorting", with([](StatusView& v) { v.search_pending = true, v.search_phase = 2; }),
       {"Sorting search results | background"}},
      {"2 searching", with([&](StatusView& v) { v.search_pending = true, v.indexing_paused = true, v.loader = loader.get(); }),
       {"Searching | background"}},
      {"3 paused wins over jobs", with([&](StatusView& v) { v.indexing_paused = true, v.index_job = scan.get(), v.check_job = check.get(); }),
       {"Indexing paused | search remains available"}},
      {"4 loader preparing", with([&](StatusView& v) { v.loader = loader_preparing.get(); }),
       {"Preparing directory lookup - background"}},
      {"5 loader", with([&](StatusView& v) { v.loader = loader.get(), v.index_job = scan.get(); }),
       {"Loading saved index in background", true, 0.25f}},
      {"6 applying changes", with([&](StatusView& v) { v.check_job = check_applying.get(); }),
       {"Applying changes | background"}},
      {"7 preparing change lookup", with([&](StatusView& v) { v.check_job = check_preparing.get(); }),
       {"Preparing change lookup | background"}},
      {"8 checking", with([&](StatusView& v) { v.check_job = check.get(), v.save_running = true, v.save_job = save.get(); }),
       {"Source 2 / 3 | Checking changes | 1,234,567 folders", true, 0.75f}},
      {"9 saving", with([&](StatusView& v) { v.save_running = true, v.save_job = save.get(); }),
       {"Saving changes | background", true, 0.25f}},
      {"10 idle", idle, {"Search finished | 1004 ms", true, 1.0f}},
      {"11 sorting names", with([&](StatusView& v) { v.index_job = sorting.get(), v.check_job = check.get(); }),
       {"Source 1 / 2 | Sorting names | background"}},
      {"12 saving index", with([&](StatusView& v) { v.index_job = saving.get(); }), {"Saving index | background"}},
      {"13 compressed files", with([&](StatusView& v) { v.index_job = archives.get(); }),
       {"Reading compressed files 1,500 / 3,000 | background", true, 0.5f}},
      {"14 scanning", with([&](StatusView& v) {
         // The rate counts only what this job added: 250,000 less the 50,000 there at its start,
         // over 10 seconds, is 20,000 a second.
         v.index_job = scan.get(), v.job_start_count = 50000, v.since_job_start = 10s;
       }),
       {"250,000 objects | 20,000/s | Full", true, 0.4f}},
  };
  for (const Case& c : cases) EXPECT_EQ(background_status_text(c.view), c.want) << c.name;
}

TEST(BackgroundStatus, ScanBarsAndRates) {
  testing::LanguageScope english(UiLanguage::english);
  auto scan = progress(0, 0, 0, 10);
  scan->quick_stage = true;
  StatusView v;
  v.index_job = scan.get();
  v.job_start_count = 100;  // fewer entries than at the start: no negative rate
  EXPECT_EQ(background_status_text(v).text, "10 objects | 0/s | Quick");
  EXPECT_FALSE(background_status_text(v).show_progress) << "no folders counted yet";
  // All 4 of 4 folders are listed, which would be a full bar, yet the value must stay below 1
  // until the finished flag is set, since sorting and saving follow the listing.
  scan->root_expected = 4;
  scan->root_listed = 4;
  EXPECT_LT(background_status_text(v).progress, 1.0f) << "never full before the save";
  scan->finished = true;
  EXPECT_EQ(background_status_text(v).progress, 1.0f);
  // A save that reached its end shows its bar only once it is saved.
  auto save = progress(0, 4, 4);
  StatusView s;
  s.save_running = true;
  s.save_job = save.get();
  // At 4 of 4 the bar is hidden, unlike the 1 of 4 of case 9 above, which shows a quarter. Once
  // finished is set, the same counts show it again.
  EXPECT_FALSE(background_status_text(s).show_progress);
  save->finished = true;
  EXPECT_TRUE(background_status_text(s).show_progress);
}

TEST(StatusTexts, SummaryCountsAndSelection) {
  testing::LanguageScope english(UiLanguage::english);
  MainApp app;
  // Only the number of rows matters here, so the entries are left at their default value. The
  // count is written with commas between the thousands.
  app.results.result_rows = std::make_shared<const std::vector<EntryId>>(std::vector<EntryId>(1234567));
  EXPECT_EQ(results_summary_text(app.results), "1,234,567 objects");
  // Rows 3 to 4, half open, are a single row, which calls for the singular "object".
  add_selection_range(app.results.selection, 3, 4);
  EXPECT_EQ(selection_counts_text(app.results), "1 object selected");

  // 3 results in 2 groups, one group of two collapsed.
  auto info = std::make_shared<GroupInfo>();
  info->groups[EntryId{7}] = {EntryId{7}, EntryId{8}};
  // The three results are entries 7, 8 and 9. Entry 8 is hidden behind 7, so two ids are
  // displayed, and the ungrouped entry 9 counts as a group of its own.
  info->input_count = 3;
  info->hidden = 1;
  app.results.group_info = info;
  app.results.display_ids = std::make_shared<const std::vector<EntryId>>(std::vector<EntryId>{EntryId{7}, EntryId{9}});
  // With nothing selected, the selection text falls back to the summary of the results.
  app.results.selection = {};
  EXPECT_EQ(selection_counts_text(app.results), "3 results in 2 groups (1 duplicates hidden)");
  // Expanded: a header and two location rows.
  app.results.expanded_groups = {EntryId{7}};
  app.results.member_rows = {1, 2};
  // The hidden field still says 1, so the 0 in the text shows that open groups are taken into
  // account and not just that stored number.
  EXPECT_EQ(results_summary_text(app.results), "3 results in 2 groups (0 duplicates hidden)");
}

TEST(StatusTexts, ExclusionRulesAreCountedOncePerChange) {
  Settings s = default_settings();
  s.exclude_folders = {"/srv/cache", "node_modules"};
  s.exclude_files = "*.tmp";
  s.only_files = "*.txt";  // include-only rules are not counted
  // The default settings bring rules of their own. Counting them first keeps the test independent
  // of how many there are; two folders and one file pattern then add 3.
  const std::uint64_t presets = count_exclusion_rules(default_settings());
  EXPECT_EQ(count_exclusion_rules(s), presets + 3);

  MainApp app;
  app.settings = s;
  EXPECT_EQ(exclusion_rule_count(app), presets + 3);
  // The settings are changed directly here, so the count worked out by the first call is still the
  // one returned.
  app.settings.exclude_files.clear();
  EXPECT_EQ(exclusion_rule_count(app), presets + 3) << "kept until the settings change through apply_settings";
  // The call gets the window state and no settings, so it cannot count by itself. It makes the
  // stored count outdated, and the next query counts anew: two folder rules are left over the
  // presets.
  refresh_exclusion_count(app.window);
  EXPECT_EQ(exclusion_rule_count(app), presets + 2);
}

}  // namespace
}  // namespace nv
