// The menus' decisions as functions over the application object: what each
// command changes, which requests it sends, and which entries are disabled
// and why.
#include "ui/actions/apply_command.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/base/missing_time.h"
#include "core/query/filter_preset.h"
#include "ui/state/fake_host.h"
#include "ui/state/main_app.h"
#include "ui/window/menu_items.h"

namespace nv {
namespace {

using Ids = std::vector<EntryId>;

// Fixture for the menu command tests. gtest builds a new object for each test, so the application
// state and the fake host start fresh, with both generation numbers at 0. Tests set up state by
// writing fields directly. Results count as current while `generation_shown` equals
// `generation_sent`; raising the sent number alone makes them outdated.
class Commands : public ::testing::Test {
 protected:
  // Rows for the entries `ids`; no grouping.
  void show_rows(Ids ids) {
    // Both pointers share one constant list, so row n shows entry n of `ids`. Expanding a group
    // has to install a different list in `result_rows`, since this one cannot be changed in place.
    app.results.display_ids = std::make_shared<const Ids>(std::move(ids));
    app.results.result_rows = app.results.display_ids;
  }
  // The range is half-open: `select(0, 2)` takes rows 0 and 1. It adds to the selection, so a test
  // that needs exactly these rows clears the selection first.
  void select(RowIndex start, RowIndex end) { add_selection_range(app.results.selection, start, end); }
  void apply(Command c) { apply_command(app, host, c); }
  // The source matters: with group heads selected, Export is refused from the toolbar but offered
  // in the menu bar, which is the default here.
  Availability availability(CommandId id, CommandSource source = CommandSource::menu_bar,
                            std::optional<RowIndex> row = std::nullopt) {
    return command_availability(app, Command{id}, source, row);
  }
  SortOrder order() const { return SortOrder{app.search.sort_key, app.search.sort_ascending}; }

  MainApp app;
  test::FakeHost host;
};

TEST_F(Commands, SortByRadioEntriesFollowTheHeaderRuleAndKeepTheQueryKey) {
  // A renewed key takes the number of the request just sent. The five choices below send requests
  // 1 to 5, so a wrongly renewed key could not pass for 7.
  app.search.query_key = 7;
  // The steps run in order on one application object, and each result depends on the step before.
  // Size comes twice so that the second choice meets its own key and flips descending to
  // ascending.
  struct Step {
    SortKey chosen;
    SortOrder want;
  } steps[] = {
      {SortKey::size, {SortKey::size, false}},  // a new key: Size starts descending
      {SortKey::size, {SortKey::size, true}},   // the same key again: reversed
      {SortKey::path, {SortKey::path, true}},
      {SortKey::date_modified, {SortKey::date_modified, false}},
      {SortKey::extension, {SortKey::extension, true}},
  };
  std::uint64_t sent = app.search.generation_sent;
  for (const Step& s : steps) {
    apply(Command{CommandId::sort_by, static_cast<std::uint8_t>(s.chosen)});
    EXPECT_EQ(order(), s.want) << static_cast<int>(s.chosen);
    // The expected count is raised inside the check, so it moves on by one per step. A choice that
    // sent no request, or two, fails at its own step.
    EXPECT_EQ(app.search.generation_sent, ++sent) << "one request per choice";
    EXPECT_EQ(app.search.query_key, 7u) << "an order change keeps the query key";
  }
}

TEST_F(Commands, AscendingAndDescendingRenewTheQueryKeyEvenWhenNothingChanges) {
  // The first command shows the no-change case only if the order is ascending already, so the test
  // stops here when that default differs.
  ASSERT_TRUE(app.search.sort_ascending);
  apply(Command{CommandId::sort_ascending});
  EXPECT_TRUE(app.search.sort_ascending);
  EXPECT_EQ(app.search.generation_sent, 1u);
  // The key becomes the number of the request: 1 after the first command, though the order stayed
  // the same, and 2 after the second.
  EXPECT_EQ(app.search.query_key, 1u);
  apply(Command{CommandId::sort_descending});
  EXPECT_FALSE(app.search.sort_ascending);
  EXPECT_EQ(app.search.query_key, 2u);
}

TEST_F(Commands, MatchToggleSendsOneRequestWithARenewedQueryKey) {
  struct Case {
    CommandId id;
    // A pointer to the option's member lets one loop check four different bytes of `MatchOptions`.
    std::uint8_t MatchOptions::*byte;
  } cases[] = {{CommandId::match_case, &MatchOptions::case_sensitive},
               {CommandId::match_whole_word, &MatchOptions::whole_word},
               {CommandId::match_path, &MatchOptions::path},
               {CommandId::enable_regex, &MatchOptions::regex}};
  for (const Case& c : cases) {
    // Read again for each case, because the command is applied twice per case and the count keeps
    // growing through the loop.
    const std::uint64_t before = app.search.generation_sent;
    apply(Command{c.id});
    EXPECT_EQ(app.search.match_options.*c.byte, 1);
    EXPECT_EQ(app.search.generation_sent, before + 1);
    EXPECT_EQ(app.search.query_key, app.search.generation_sent);
    apply(Command{c.id});
    EXPECT_EQ(app.search.match_options.*c.byte, 0);
  }
  // Compares the whole struct, so a toggle that also switched on some other option and left it on
  // is caught here.
  EXPECT_EQ(app.search.match_options, MatchOptions{});
}

TEST_F(Commands, FilterListBeginsWithFoldersAndAChoiceRunsTheSearch) {
  std::vector<std::string_view> labels;
  // The label is looked up through the command's argument, not the item's position. The comparison
  // below therefore checks the menu's order and the preset each entry would choose.
  for (const MenuItem& item : menu_items(MenuId::search))
    if (item.command.id == CommandId::filter) labels.push_back(kFilterPresets[item.command.arg].label);
  EXPECT_EQ(labels, (std::vector<std::string_view>{"Folders", "All files", "Audio", "Compressed", "Document",
                                                   "Executable", "Picture", "Video"}));
  // The argument is an index into `kFilterPresets`, and it is stored as `filter_index` unchanged.
  apply(Command{CommandId::filter, 5});
  EXPECT_EQ(app.search.filter_index, 5u);
  EXPECT_EQ(app.search.generation_sent, 1u);
  EXPECT_EQ(app.search.query_key, 1u);
}

// Regression: with nothing selected Copy to... said "Expand the group and
// choose a location", and Export, Undo exclusion and a running operation gave
// no reason or that same wrong one. Every disabled entry now says why.
TEST_F(Commands, DisabledEntriesSayWhy) {
  show_rows({0, 1, 2});
  EXPECT_EQ(availability(CommandId::export_selected), (Availability{false, kSelectResultsFirst}));
  EXPECT_EQ(availability(CommandId::copy_to), (Availability{false, kSelectResultsFirst}));
  EXPECT_EQ(availability(CommandId::undo_exclusion), (Availability{false, "Nothing to undo"}));
  // The entry's own label is its reason.
  EXPECT_EQ(availability(CommandId::no_bookmarks), (Availability{false, {}}));

  select(0, 2);
  EXPECT_EQ(availability(CommandId::export_selected), Availability{});
  EXPECT_EQ(availability(CommandId::delete_selected), Availability{});
  // Sent is now 3 while shown is still 0, so the selected rows may no longer match the search.
  // Commands acting on them are held back until line-up is restored by setting shown to 3.
  app.search.generation_sent = 3;  // a newer search is on its way
  EXPECT_EQ(availability(CommandId::export_selected), (Availability{false, kResultsUpdating}));
  EXPECT_EQ(availability(CommandId::delete_selected), (Availability{false, kResultsUpdating}));
  app.search.generation_shown = 3;
  // Each obstacle is removed before the next is set, so the reason checked can come from one
  // condition alone. Here the results are current again and rows 0 and 1 are still selected.
  app.jobs.file_op_running->store(true);
  EXPECT_EQ(availability(CommandId::move_to), (Availability{false, kFileOperationRuns}));
  EXPECT_EQ(availability(CommandId::export_selected), (Availability{false, kFileOperationRuns}));
  app.jobs.file_op_running->store(false);
  // An offer with default contents is enough: its presence enables the entry.
  app.window.undo_offer.emplace();
  EXPECT_EQ(availability(CommandId::undo_exclusion), Availability{});
}

TEST_F(Commands, ServerItemsBlockCopyMoveAndDeleteButNotExport) {
  app.jobs.shared_index = make_shared_index();
  {
    // The guard must be released before availability is asked, hence the inner block. While a
    // writer holds the index the check cannot look at the entries and would report Copy as
    // enabled.
    auto w = app.jobs.shared_index->write();
    const EntryId root = w->insert_entry_next("sftp://me@host/data", kNoEntry, true, 0, kMissingTime);
    w->insert_entry_next("remote.txt", root, false, 1, kMissingTime);
  }
  // Without a configured server, entries are not tested for lying on one, and the copy check below
  // would find the command enabled. An empty record suffices.
  app.settings.servers.push_back(ServerRecord{});
  // Entry ids count up from 0 in insertion order, so 1 is `remote.txt` and 0 its root.
  show_rows({1});
  select(0, 1);
  EXPECT_EQ(availability(CommandId::copy_to), (Availability{false, kOnAServer}));
  EXPECT_EQ(availability(CommandId::export_selected), Availability{});
}

TEST_F(Commands, BulkEntriesFollowTheSelectionTheSettingsAndTheIndexLock) {
  // A local source of 5,000 files and a zip with one member, a server source
  // with one file.
  app.jobs.shared_index = make_shared_index();
  Ids local;
  EntryId member = 0, remote = 0;
  {
    auto w = app.jobs.shared_index->write();
    const EntryId root = w->insert_entry_next("/local", kNoEntry, true, 0, kMissingTime);
    // 5,000 files make a selection longer than the 4,096 rows that the availability check
    // examines.
    for (int i = 0; i < 5000; ++i)
      local.push_back(w->insert_entry_next("f" + std::to_string(i), root, false, 1, kMissingTime));
    // The archive is inserted as a file, not a folder, and still serves as the parent of
    // `inside.txt`. That makes the latter a compressed file's member.
    const EntryId zip = w->insert_entry_next("pack.zip", root, false, 9, kMissingTime);
    member = w->insert_entry_next("inside.txt", zip, false, 1, kMissingTime);
    const EntryId server = w->insert_entry_next("sftp://me@host/data", kNoEntry, true, 0, kMissingTime);
    remote = w->insert_entry_next("remote.txt", server, false, 1, kMissingTime);
  }
  // Replaces the file at row 4500, which lies past the first 4,096 rows. The server file goes
  // unnoticed and Copy stays enabled.
  const Ids five_thousand_with_server_at_4500 = [&] {
    Ids ids = local;
    ids[4500] = remote;
    return ids;
  }();
  // A default `Availability` means enabled with no reason; a disabled one carries the text to
  // show.
  const Availability on = Availability{}, none{false, kSelectResultsFirst};
  const Availability group{false, kExpandTheGroup}, server{false, kOnAServer}, archive{false, kInsideACompressedFile};
  // After `selected`, the flags in each row read: servers, archives, write_locked, heads. The
  // three expected values follow: one shared by Copy, Move and Delete, then Export from the
  // toolbar, then Export from the menu bar.
  struct Case {
    const char* what;
    Ids rows;
    RowIndex selected;  // rows 0..selected-1
    bool servers = true, archives = true, write_locked = false, heads = false;
    Availability copy, toolbar_export, menu_export;
  } cases[] = {
      {"local files", {local[0], local[1]}, 2, true, true, false, false, on, on, on},
      {"a server file", {local[0], remote}, 2, true, true, false, false, server, on, on},
      {"a compressed file's member", {member}, 1, true, true, false, false, archive, on, on},
      {"both: the server is named", {member, remote}, 2, true, true, false, false, server, on, on},
      {"a server file past the first 4,096 selected rows is not seen", five_thousand_with_server_at_4500, 5000,
       true, true, false, false, on, on, on},
      {"no server configured", {remote}, 1, false, true, false, false, on, on, on},
      {"compressed files not indexed", {member}, 1, true, false, false, false, on, on, on},
      {"a writer holds the index", {member, remote}, 2, true, true, true, false, on, on, on},
      {"nothing selected", {local[0]}, 0, true, true, false, false, none, none, none},
      {"two group heads", {local[0], local[1]}, 2, true, true, false, true, group, group, on},
  };
  for (const Case& c : cases) {
    show_rows(c.rows);
    // `select` only adds, so without this the rows chosen by the previous case would stay
    // selected.
    app.results.selection.clear();
    select(0, c.selected);
    app.settings.servers.clear();
    if (c.servers) app.settings.servers.push_back(ServerRecord{});
    app.settings.index_archives = c.archives;
    app.results.group_info.reset();
    if (c.heads) {
      auto groups = std::make_shared<GroupInfo>();
      // Groups are keyed by the entry shown in the head row, and the head is listed among its own
      // locations. Both groups are collapsed, so each selected row stands for two files.
      groups->groups[local[0]] = {local[0], local[2]};
      groups->groups[local[1]] = {local[1], local[3]};
      app.results.group_info = groups;
    }
    // Lives until the end of the loop body, so the checks below run while this same thread holds
    // the write lock. A check that waited for a read lock would hang here; it has to give up and
    // leave the entries enabled.
    std::optional<RwLocked<IndexStore>::WriteGuard> writer;
    if (c.write_locked) writer.emplace(app.jobs.shared_index->write());
    for (CommandId id : {CommandId::copy_to, CommandId::move_to, CommandId::delete_selected})
      EXPECT_EQ(availability(id), c.copy) << c.what;
    EXPECT_EQ(availability(CommandId::export_selected, CommandSource::toolbar), c.toolbar_export) << c.what;
    EXPECT_EQ(availability(CommandId::export_selected), c.menu_export) << c.what;
  }
}

TEST_F(Commands, OpenPathOnAGroupHeadExpandsItInsteadOfOpening) {
  auto groups = std::make_shared<GroupInfo>();
  groups->groups[10] = {10, 11, 12};
  app.results.group_info = groups;
  show_rows({10, 20});
  select(0, 2);
  app.search.search_edited = true;
  apply(Command{CommandId::open_path});
  // The head row stays and its locations follow, beginning with the head's own entry, so 10
  // appears twice. Entry 20 moves from row 1 to row 4, and row 2 now shows 11.
  EXPECT_EQ(*app.results.result_rows, (Ids{10, 10, 11, 12, 20}));
  EXPECT_TRUE(app.results.expanded_groups.contains(10));
  EXPECT_EQ(app.window.notice, "Choose a location below the expanded group");
  // Row numbers selected before the expansion would now point at other entries: row 1 was 20 and
  // has become a location of 10.
  EXPECT_TRUE(app.results.selection.empty());
  EXPECT_TRUE(app.search.search_edited) << "the search is remembered only when something opens";

  select(2, 3);  // a location of the expanded group
  apply(Command{CommandId::open_path});
  EXPECT_FALSE(app.search.search_edited);
}

TEST_F(Commands, SelectAllKeepsTheCurrentAndAnchorRows) {
  show_rows({1, 2, 3, 4});
  app.results.current_row = 2;
  app.results.anchor_row = 1;
  // Row 3 is selected beforehand to show that selecting everything leaves one range, 0 to 4, with
  // no separate or duplicate piece.
  select(3, 4);
  apply(Command{CommandId::select_all});
  ASSERT_EQ(app.results.selection.ranges().size(), 1u);
  EXPECT_EQ(app.results.selection.ranges()[0], (RowRange{0, 4}));
  EXPECT_EQ(app.results.current_row, 2u);
  EXPECT_EQ(app.results.anchor_row, 1u);
}

TEST_F(Commands, WindowsAndSwitches) {
  apply(Command{CommandId::advanced_search});
  EXPECT_TRUE(app.window.advanced_search.open);
  EXPECT_EQ(app.window.advanced_search.tab, 0);
  apply(Command{CommandId::search_guide});
  EXPECT_EQ(app.window.advanced_search.tab, 1);
  apply(Command{CommandId::about});
  EXPECT_TRUE(app.window.about_open);

  // Preferences always starts afresh on its first page from the saved settings.
  app.settings.history_limit = 33;
  // Stands for a window already open on another page with an unsaved 99. The command replaces this
  // state, so the edit is dropped and the saved 33 returns.
  PreferencesState open = fresh_preferences(app.settings, 2);
  open.edited.history_limit = 99;
  app.window.preferences = std::move(open);
  apply(Command{CommandId::preferences});
  ASSERT_TRUE(app.window.preferences);
  EXPECT_EQ(app.window.preferences->tab, 0);
  EXPECT_EQ(app.window.preferences->edited.history_limit, 33u);

  // Both commands are switches and the bars start visible, so one use hides each.
  apply(Command{CommandId::status_bar});
  apply(Command{CommandId::filters});
  EXPECT_FALSE(app.window.status_bar_visible);
  EXPECT_FALSE(app.window.filters_visible);
  EXPECT_EQ(app.search.generation_sent, 0u) << "none of these runs the search";

  EXPECT_FALSE(host.close_asked);
  apply(Command{CommandId::exit});
  EXPECT_TRUE(host.close_asked) << "Exit closes as the window's close button does";
}

TEST_F(Commands, ContextCommandSelectsItsRowUnlessItIsSelectedAlready) {
  show_rows({1, 2, 3, 4});
  select(0, 2);
  app.results.anchor_row = 0;
  // Row 1 lies inside the selected range 0 to 2, so just the current row moves; the anchor stays
  // at 0.
  apply_row_command(app, host, Command{CommandId::copy_name}, 1);
  EXPECT_EQ(app.results.selection.ranges()[0], (RowRange{0, 2})) << "a selected row keeps the selection";
  EXPECT_EQ(app.results.current_row, 1u);
  EXPECT_EQ(app.results.anchor_row, 0u);

  // Row 3 is outside the selection, so it replaces it, and the current and anchor rows both move
  // there.
  apply_row_command(app, host, Command{CommandId::copy_name}, 3);
  ASSERT_EQ(app.results.selection.ranges().size(), 1u);
  EXPECT_EQ(app.results.selection.ranges()[0], (RowRange{3, 4}));
  EXPECT_EQ(app.results.current_row, 3u);
  EXPECT_EQ(app.results.anchor_row, 3u);
}

TEST_F(Commands, ExclusionRequestsOnCompressedFileItemsAreRefusedWithANotice) {
  app.jobs.shared_index = make_shared_index();
  {
    auto w = app.jobs.shared_index->write();
    const EntryId root = w->insert_entry_next("/data", kNoEntry, true, 0, kMissingTime);
    const EntryId zip = w->insert_entry_next("pack.zip", root, false, 1, kMissingTime);
    w->insert_entry_next("inside.txt", zip, false, 1, kMissingTime);
    const EntryId server = w->insert_entry_next("sftp://host/x", kNoEntry, true, 0, kMissingTime);
    w->insert_entry_next("remote.txt", server, false, 1, kMissingTime);
  }
  app.settings.index_archives = true;
  app.settings.servers.push_back(ServerRecord{});
  // The ids are 0 for the root, 1 for the zip, 2 for its member, 3 for the server and 4 for its
  // file. Rows 0, 1 and 2 thus show the zip itself, the member and the server file.
  show_rows({1, 2, 4});
  select(1, 3);  // a member of the zip and a server file: the compressed file is named
  // Row 1 is selected already, so both selected entries are judged. The compressed file is named
  // first here, whereas the disabled menu entries name the server for the same mix.
  apply_exclusion_request(app, host, ExclusionRequest{ExclusionRequestKind::name, ""}, 1);
  EXPECT_EQ(app.window.notice, "Items inside a compressed file cannot be copied, moved, deleted or excluded");

  // With nothing selected, the request first selects row 2 alone. The zip's member no longer
  // counts, and the notice changes to the server's.
  app.results.selection.clear();
  apply_exclusion_request(app, host, ExclusionRequest{ExclusionRequestKind::name, ""}, 2);
  EXPECT_EQ(app.results.selection.ranges()[0], (RowRange{2, 3})) << "the clicked row alone";
  EXPECT_EQ(app.window.notice, "Items on a server cannot be copied, moved, deleted or excluded");
}

TEST_F(Commands, ExclusionRequestWaitsForCurrentResultsAndAQuietExclusionState) {
  show_rows({1, 2});
  app.search.generation_sent = 1;  // results outdated
  app.window.notice = "before";
  // The group is in place before the first request, which shows that outdated results are checked
  // first: that request neither expands the group nor replaces the notice.
  auto groups = std::make_shared<GroupInfo>();
  groups->groups[1] = {1, 5};
  app.results.group_info = groups;
  apply_exclusion_request(app, host, ExclusionRequest{ExclusionRequestKind::name, ""}, 0);
  EXPECT_EQ(app.window.notice, "before");
  EXPECT_TRUE(app.results.expanded_groups.empty());
  EXPECT_GT(host.repaints, 0) << "a refused request still asks for the next frame";
  // The same request on the same row now passes the check for current results and reaches the
  // group check, as row 0 shows entry 1, the head of 1 and 5.
  app.search.generation_shown = 1;
  host.forget();
  apply_exclusion_request(app, host, ExclusionRequest{ExclusionRequestKind::name, ""}, 0);
  EXPECT_EQ(app.window.notice, "Choose a location below the expanded group") << "a group asks for a location first";
  EXPECT_GT(host.repaints, 0) << "the expanded rows show at once";
}

TEST_F(Commands, CustomRuleOpensTheExclusionsPageOnlyWhereAnExclusionCouldRun) {
  struct Case {
    const char* what;
    bool drawn;          // the row has a record in the row cache
    bool outdated;       // the results on screen are older than the last request
    bool in_archive;     // the row is a member of a compressed file
    bool group;          // the row heads a collapsed group
    bool opens;
    // Empty when the page opens, but also when the request is dropped silently, as for a row not
    // drawn or outdated results.
    std::string notice;
  } cases[] = {
      {"a drawn row", true, false, false, false, true, ""},
      {"a row not drawn in this frame", false, false, false, false, false, ""},
      {"outdated results", true, true, false, false, false, ""},
      {"inside a compressed file", true, false, true, false, false,
       "Items inside a compressed file cannot be copied, moved, deleted or excluded"},
      {"a group's head row", true, false, false, true, false, "Choose a location below the expanded group"},
  };
  // The cases share one fixture object, so whatever a request may change is reset first. An
  // expanded group or open preferences left from one case would otherwise decide the next.
  for (const Case& c : cases) {
    app.window.preferences.reset();
    app.window.notice.clear();
    app.results.row_cache.clear();
    app.results.group_info.reset();
    app.results.expanded_groups.clear();
    app.results.selection.clear();
    app.results.current_row.reset();
    app.search.generation_sent = app.search.generation_shown;
    // A new index per case restarts the ids, so the file is entry 2 whichever parent it gets.
    app.jobs.shared_index = make_shared_index();
    EntryId file = 0;
    {
      auto w = app.jobs.shared_index->write();
      const EntryId root = w->insert_entry_next("/data", kNoEntry, true, 0, kMissingTime);
      const EntryId zip = w->insert_entry_next("pack.zip", root, false, 1, kMissingTime);
      file = c.in_archive ? w->insert_entry_next("notes.txt", zip, false, 1, kMissingTime)
                          : w->insert_entry_next("notes.txt", root, false, 1, kMissingTime);
    }
    app.settings.index_archives = true;
    show_rows({file, 0});
    if (c.group) {
      auto groups = std::make_shared<GroupInfo>();
      groups->groups[file] = {file, 0};
      app.results.group_info = groups;
    }
    // The cache is keyed by row number, and the record goes in at row 0, the row the request
    // names. Without it the request has no drawn row to work from and the page stays closed.
    if (c.drawn) {
      RowRecord drawn;
      drawn.name = "notes.txt";
      drawn.full_path = "/data/notes.txt";
      app.results.row_cache.put(0, drawn);
    }
    // The shown number is still 0, so a sent number of 1 marks the results as outdated.
    if (c.outdated) app.search.generation_sent = 1;

    apply_exclusion_request(app, host, ExclusionRequest{ExclusionRequestKind::custom_rule, ""}, 0);
    EXPECT_EQ(app.window.preferences.has_value(), c.opens) << c.what;
    if (c.opens) {
      EXPECT_EQ(app.window.preferences->tab, 2) << c.what;
    }
    EXPECT_EQ(app.window.notice, c.notice) << c.what;
    EXPECT_EQ(app.results.current_row, 0u) << c.what << ": the request's row is current in every case";
  }
}

}  // namespace
}  // namespace nv
