// Taking in search answers: outdated answers dropped, the selection kept or
// found again by entry, the table's top shown for a new query.
#include "ui/state/results_intake.h"

#include <numeric>

#include <gtest/gtest.h>

#include "ui/state/main_app.h"

namespace nv {
namespace {

using namespace std::chrono_literals;

// The selection's ranges, to compare with a list.
std::vector<RowRange> ranges_of(const RowSelection& s) { return {s.ranges().begin(), s.ranges().end()}; }

SharedIds ids_of(std::vector<EntryId> ids) { return std::make_shared<const std::vector<EntryId>>(std::move(ids)); }

// The search time is fixed at 42 ms so that a test can tell from last_search_time whether this
// answer's time was taken over. Without groups the pointer is null, which stands for an ungrouped
// answer.
SearchResult answer(std::uint64_t generation, std::vector<EntryId> ids, std::shared_ptr<const GroupInfo> groups = {}) {
  SearchResult r;
  r.generation = generation;
  r.ids = ids_of(std::move(ids));
  r.groups = std::move(groups);
  r.elapsed = 42ms;
  return r;
}

// An application object showing `ids` for the query "report", with the next
// answer expected for generation `next`.
class Intake : public ::testing::Test {
 protected:
  // The starting state is made by a real installation of generation 1, so the query that later
  // answers are compared with is recorded by the code under test. The scroll request is then
  // cleared, so that one seen later can only come from the second answer. Setting generation_sent
  // to 2 lets answer(2, ...) in.
  void show(std::vector<EntryId> ids, std::shared_ptr<const GroupInfo> groups = {}) {
    app.search.search_text = "report";
    app.search.generation_sent = 1;
    ASSERT_TRUE(install_search_result(app, answer(1, std::move(ids), std::move(groups))));
    app.results.scroll_to_row.reset();
    app.search.generation_sent = 2;
  }
  MainApp app;
};

TEST_F(Intake, OnlyTheNewestGenerationIsInstalled) {
  // With 8 as the last generation sent, answer 7 is outdated: the call returns false and leaves
  // both the shown generation at 0 and the id list empty. Answer 8 then matches and is installed.
  app.search.generation_sent = 8;
  EXPECT_FALSE(install_search_result(app, answer(7, {1, 2, 3})));
  EXPECT_EQ(app.search.generation_shown, 0u);
  EXPECT_TRUE(app.results.display_ids->empty());
  EXPECT_TRUE(install_search_result(app, answer(8, {4, 5})));
  EXPECT_EQ(app.search.generation_shown, 8u);
  EXPECT_EQ(*app.results.result_rows, (std::vector<EntryId>{4, 5}));
  EXPECT_EQ(app.search.last_search_time, 42ms);
}

TEST_F(Intake, SameQuerySameIdsKeepsSelectionAndScroll) {
  show({10, 11, 12, 13});
  // Ranges are half open: 1 to 3 covers rows 1 and 2, which show entries 11 and 12.
  add_selection_range(app.results.selection, 1, 3);
  app.results.current_row = 2;
  app.results.anchor_row = 1;
  // A record is put into the cache beforehand, because the check for an empty cache at the end
  // would otherwise hold even if the installation did not clear it.
  RowRecord drawn;
  drawn.full_path = "/x/11";
  app.results.row_cache.put(1, drawn);
  ASSERT_TRUE(install_search_result(app, answer(2, {10, 11, 12, 13})));
  EXPECT_EQ(ranges_of(app.results.selection), (std::vector<RowRange>{{1, 3}}));
  EXPECT_EQ(app.results.current_row, 2u);
  EXPECT_EQ(app.results.anchor_row, 1u);
  EXPECT_FALSE(app.results.scroll_to_row) << "the table does not scroll";
  EXPECT_TRUE(app.results.row_cache.empty()) << "rows are drawn anew from the new lists";
}

TEST_F(Intake, OneIdFewerIsFoundAgainByEntry) {
  show({10, 11, 12, 13, 14});
  add_selection_range(app.results.selection, 1, 4);  // entries 11, 12, 13
  app.results.current_row = 3;                        // entry 13
  app.results.anchor_row = 1;                         // entry 11
  // Entry 11 is gone, so 12 and 13 move from rows 2 and 3 to rows 1 and 2, which gives the range 1
  // to 3. The current entry 13 goes from row 3 to row 2, while the anchor has no row left to
  // follow.
  ASSERT_TRUE(install_search_result(app, answer(2, {10, 12, 13, 14})));
  EXPECT_EQ(ranges_of(app.results.selection), (std::vector<RowRange>{{1, 3}}));
  EXPECT_EQ(app.results.current_row, 2u) << "the current row follows its entry";
  EXPECT_FALSE(app.results.anchor_row) << "the anchor's entry vanished";
  EXPECT_FALSE(app.results.scroll_to_row);
}

TEST_F(Intake, UpToTenThousandSelectedRowsAreRemapped) {
  // Both sides of the limit are tried: a selection of exactly kMaxRemappedRows rows is still
  // carried over, and one row more is cleared.
  for (std::uint64_t selected : {kMaxRemappedRows, kMaxRemappedRows + 1}) {
    std::vector<EntryId> ids(20000);
    std::iota(ids.begin(), ids.end(), 0);
    show(ids);
    // The fixture's object lives through both rounds, so what the first round left selected must
    // go before the next range is added.
    app.results.selection = {};
    add_selection_range(app.results.selection, 0, selected);
    ids.erase(ids.begin());  // entry 0 vanishes: every row moves up by one
    ASSERT_TRUE(install_search_result(app, answer(2, ids)));
    if (selected == kMaxRemappedRows) {
      // With n rows selected, entries 1 to n - 1 are still there and now stand on rows 0 to n - 2.
      // As a half-open range that is 0 to n - 1.
      EXPECT_EQ(ranges_of(app.results.selection), (std::vector<RowRange>{{0, selected - 1}}));
    } else {
      EXPECT_TRUE(app.results.selection.empty()) << "a larger selection is cleared";
    }
  }
}

TEST_F(Intake, HeaderAndLocationRowsOfOneEntryAreToldApart) {
  // Entry 5 heads a group of 5 and 6; the group is open: rows 5 (header),
  // 5 (location), 6 (location), 7.
  auto groups = std::make_shared<GroupInfo>();
  groups->groups[5] = {5, 6};
  // The group is opened before show(), because the row list is built during the installation and
  // its location rows appear there only for an open group.
  app.results.expanded_groups.insert(5);
  show({5, 7}, groups);
  ASSERT_EQ(*app.results.result_rows, (std::vector<EntryId>{5, 5, 6, 7}));
  // Id 5 stands on rows 0 and 1, so the id alone cannot say which of them was selected. Finding
  // the row again also depends on whether it was a header or a location row.
  add_selection_range(app.results.selection, 1, 2);  // the location row of entry 5
  app.results.current_row = 0;                        // the header row

  // The same query now also finds 4, ahead of the group.
  ASSERT_TRUE(install_search_result(app, answer(2, {4, 5, 7}, groups)));
  ASSERT_EQ(*app.results.result_rows, (std::vector<EntryId>{4, 5, 5, 6, 7}));
  // Entry 4 pushes the rows down by one: the location row of 5 goes from 1 to 2 and its header
  // from 0 to 1. Matching by id alone would have selected both or mixed them up.
  EXPECT_EQ(ranges_of(app.results.selection), (std::vector<RowRange>{{2, 3}})) << "only the location row";
  EXPECT_EQ(app.results.current_row, 1u) << "the header row stays the header row";
}

TEST_F(Intake, ANewQueryClearsTheSelectionAndShowsTheTop) {
  struct Case {
    const char* label;
    // A plain function pointer is enough, since the lambdas below capture nothing and so convert
    // to one.
    void (*change)(SearchState&);
  };
  const Case cases[] = {
      {"text", [](SearchState& s) { s.search_text = "reports"; }},
      {"filter", [](SearchState& s) { s.filter_index = 3; }},
      {"match option", [](SearchState& s) { s.match_options.whole_word = 1; }},
      {"sort key", [](SearchState& s) { s.sort_key = SortKey::size; }},
      {"direction", [](SearchState& s) { s.sort_ascending = false; }},
  };
  for (const Case& c : cases) {
    // Starting from a fresh search state keeps the cases apart; otherwise the filter or sort key
    // changed by an earlier case would still be set in the next.
    app.search = SearchState{};
    show({10, 11, 12});
    add_selection_range(app.results.selection, 0, 2);
    app.results.current_row = 1;
    // The query changes after the first answer is shown and before the second arrives. The ids are
    // the same in both, so it is the changed query alone that clears the selection and asks for
    // row 0.
    c.change(app.search);
    ASSERT_TRUE(install_search_result(app, answer(2, {10, 11, 12}))) << c.label;
    EXPECT_TRUE(app.results.selection.empty()) << c.label;
    EXPECT_FALSE(app.results.current_row) << c.label;
    EXPECT_EQ(app.results.scroll_to_row, 0u) << c.label;
  }
}

TEST_F(Intake, GroupingAloneIsNotANewQuery) {
  show({10, 11, 12});
  add_selection_range(app.results.selection, 2, 3);
  // Both values live in the settings and not in the search state, and changing them leaves the
  // query the same. The selection therefore stays on row 2 and no scroll is asked for.
  app.settings.group_identical = true;
  app.settings.arabic_loose = !app.settings.arabic_loose;
  ASSERT_TRUE(install_search_result(app, answer(2, {10, 11, 12}, std::make_shared<GroupInfo>())));
  EXPECT_EQ(ranges_of(app.results.selection), (std::vector<RowRange>{{2, 3}}));
  EXPECT_FALSE(app.results.scroll_to_row);
}

TEST_F(Intake, BackgroundReRunKeepsTheShownSearchTime) {
  show({1});
  // An answer whose generation equals background_generation counts as a background re-run. Its
  // rows are installed, but its 900 ms do not replace the 42 ms of the search the user started.
  app.search.background_generation = 2;
  SearchResult r = answer(2, {1, 2});
  r.elapsed = 900ms;
  ASSERT_TRUE(install_search_result(app, std::move(r)));
  EXPECT_EQ(app.search.last_search_time, 42ms);
}

TEST_F(Intake, HiddenRowsStayHidden) {
  show({1});
  // The mask is indexed by entry id, not by row: slot 3 hides entry 3, which would have stood on
  // row 2. Ten slots cover the ids used here.
  auto mask = std::make_shared<std::vector<std::uint8_t>>(10, 0);
  (*mask)[3] = 1;
  app.results.hidden_mask = mask;
  ASSERT_TRUE(install_search_result(app, answer(2, {1, 2, 3, 4})));
  EXPECT_EQ(*app.results.result_rows, (std::vector<EntryId>{1, 2, 4}));
}

}  // namespace
}  // namespace nv
