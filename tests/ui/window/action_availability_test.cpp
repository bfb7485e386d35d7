/*
 * Checks which bulk actions a selection allows and which reason goes with a refusal. The item
 * tests follow selected rows to their index entries and look for ones under a server or inside a
 * compressed file; the rules are then tested on such facts directly, with no index needed. The
 * last test covers selected group headers, where one group is opened and a notice asks for a
 * choice before anything is done.
 */
#include "ui/window/action_availability.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/base/missing_time.h"

namespace nv {
namespace {

using Ids = std::vector<EntryId>;

// An index with a local source holding `local_files` files and a zip with one
// member, and a server source holding one file.
struct Fixture {
  SharedIndex index = make_shared_index();
  Ids local;           // local files
  EntryId member = 0;  // inside /local/pack.zip
  EntryId server_file = 0;

  explicit Fixture(int local_files = 3) {
    // The write handle is released when the constructor ends. Held any longer, it would make both
    // item checks answer no.
    auto w = index->write();
    const EntryId root = w->insert_entry_next("/local", kNoEntry, true, 0, kMissingTime);
    for (int i = 0; i < local_files; ++i)
      local.push_back(w->insert_entry_next("f" + std::to_string(i) + ".txt", root, false, 1, kMissingTime));
    // The zip is entered as a plain file, yet it is the parent of another entry; that is what
    // marks the member as lying inside a compressed file.
    const EntryId zip = w->insert_entry_next("pack.zip", root, false, 10, kMissingTime);
    member = w->insert_entry_next("inside.txt", zip, false, 1, kMissingTime);
    const EntryId server = w->insert_entry_next("sftp://me@host/data", kNoEntry, true, 0, kMissingTime);
    server_file = w->insert_entry_next("remote.txt", server, false, 1, kMissingTime);
  }
};

struct Rows {
  SharedIds result_rows;
  RowIndexSet member_rows;
  RowSelection selection;
  explicit Rows(Ids ids) : result_rows(std::make_shared<const Ids>(std::move(ids))) {}
  RowsView view() const { return RowsView(result_rows, member_rows, nullptr); }
  void select(RowIndex start, RowIndex end) { add_selection_range(selection, start, end); }
};

TEST(ActionAvailability, ItemTestsFindServerAndCompressedFileItems) {
  Fixture f;
  struct Case {
    RowIndex row;
    bool servers, archives;
    bool server_item, archive_item;
  } cases[] = {
      {0, true, true, false, false},   // a local file is neither
      {1, true, true, false, true},    // a member of pack.zip
      {1, true, false, false, false},  // compressed files not indexed: never inside one
      {2, true, true, true, false},    // under the server source
      {2, false, true, false, false},  // no server configured: a server-like root is just a name
  };
  // Fresh rows in each round keep an earlier case's selection from leaking into the next. The same
  // row can give different answers, as the servers and archives flags switch each check off.
  for (const Case& c : cases) {
    Rows r({f.local[0], f.member, f.server_file});
    r.select(c.row, c.row + 1);
    EXPECT_EQ(selection_has_server_item(f.index, c.servers, r.view(), r.selection), c.server_item) << c.row;
    EXPECT_EQ(selection_has_archive_item(f.index, c.archives, r.view(), r.selection), c.archive_item) << c.row;
  }
}

TEST(ActionAvailability, OnlyTheFirst4096SelectedRowsAreLookedAt) {
  Fixture f(5000);
  Ids ids(f.local.begin(), f.local.end());
  ids[4500] = f.server_file;
  Rows rows(ids);
  rows.select(0, 5000);
  EXPECT_FALSE(selection_has_server_item(f.index, true, rows.view(), rows.selection));
  // Rows took its own copy of the ids, so this change reaches only the second set. Row 4500 lies
  // past the limit of 4096 and was missed; row 4000 lies within it and is found.
  ids[4000] = f.server_file;
  Rows early(ids);
  early.select(0, 5000);
  EXPECT_TRUE(selection_has_server_item(f.index, true, early.view(), early.selection));
}

TEST(ActionAvailability, AWriterOnTheIndexMakesBothTestsAnswerNoAtOnce) {
  Fixture f;
  Rows rows({f.member, f.server_file});
  rows.select(0, 2);
  // The writer lives until the test ends, on the same thread as the checks, so a check that waited
  // for it would never return. Both selected rows would otherwise give true, which shows that no
  // here can also mean "could not look".
  auto writer = f.index->write();
  EXPECT_FALSE(selection_has_server_item(f.index, true, rows.view(), rows.selection));
  EXPECT_FALSE(selection_has_archive_item(f.index, true, rows.view(), rows.selection));
}

TEST(ActionAvailability, BulkRulesAndTheirReason) {
  using A = BulkAction;
  // The empty flag must be cleared by hand, since default facts describe an empty selection.
  SelectionFacts ok{.selection_empty = false};
  struct Case {
    const char* what;
    SelectionFacts facts;
    bool export_ok, copy_ok;
    std::string_view reason;
  } cases[] = {
      {"plain selection", ok, true, true, kExpandTheGroup},
      {"empty selection", SelectionFacts{}, false, false, kSelectResultsFirst},
      {"outdated results", {.selection_empty = false, .results_outdated = true}, false, false, kResultsUpdating},
      {"file operation runs", {.selection_empty = false, .file_op_running = true}, false, false, kFileOperationRuns},
      {"a server item while an operation runs",
       {.selection_empty = false, .file_op_running = true, .server_item = true}, false, false, kOnAServer},
      {"group header", {.selection_empty = false, .group_header_selected = true}, false, false, kExpandTheGroup},
      {"compressed file", {.selection_empty = false, .archive_item = true}, true, false, kInsideACompressedFile},
      {"server", {.selection_empty = false, .server_item = true}, true, false, kOnAServer},
      {"both", {.selection_empty = false, .server_item = true, .archive_item = true}, true, false, kOnAServer},
  };
  // The reason is asked for even when nothing is refused: the plain selection gets the group text
  // as a fallback, so the reason has meaning only after a refusal. When several facts hold, the
  // server reason wins over a running operation and over a compressed file. Server and compressed
  // items stop copy, move and remove but not export.
  for (const Case& c : cases) {
    EXPECT_EQ(selection_allows_action(c.facts, A::export_paths), c.export_ok) << c.what;
    for (A a : {A::copy_to, A::move_to, A::remove}) EXPECT_EQ(selection_allows_action(c.facts, a), c.copy_ok) << c.what;
    EXPECT_EQ(bulk_action_blocked_reason(c.facts), c.reason) << c.what;
  }
}

TEST(ActionAvailability, LocationChoiceExpandsOnlyTheFirstSelectedGroup) {
  SharedIds display = std::make_shared<const Ids>(Ids{10, 20, 30});
  auto groups = std::make_shared<GroupInfo>();
  // A group is keyed by the id of its header row, and that id is also its first member.
  groups->groups[10] = {10, 11};
  groups->groups[30] = {30, 31, 32};
  EntryIdSet expanded;
  SharedIds rows = display;
  RowIndexSet members;
  RowSelection selection;
  std::optional<RowIndex> current, anchor;
  RowCache cache;
  GroupRowsFields fields{display, groups.get(), expanded, rows, members, selection, current, anchor, cache};
  std::string notice;

  add_selection_range(selection, 1, 2);  // the plain row 20 only
  EXPECT_FALSE(require_location_choice(fields, notice));
  EXPECT_TRUE(notice.empty());

  add_selection_range(selection, 0, 3);  // both group headers
  EXPECT_TRUE(require_location_choice(fields, notice));
  EXPECT_EQ(notice, "Choose a location below the expanded group");
  EXPECT_EQ(expanded, EntryIdSet{10});
  // Id 10 appears twice, as the header and as its first member, while group 30 stays closed. Row
  // 20 has moved from index 1 to 3, so the old selected indexes would now point at other rows; the
  // selection is emptied and the current row and anchor go to the opened header.
  EXPECT_EQ(*rows, (Ids{10, 10, 11, 20, 30}));
  EXPECT_TRUE(selection.empty());
  EXPECT_EQ(current, 0u);
  EXPECT_EQ(anchor, 0u);
}

}  // namespace
}  // namespace nv
