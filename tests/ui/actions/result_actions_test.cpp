// Opening results, clipboard texts and drag-out from the application object:
// real workers, a fake xdg-open first on PATH, an index made by hand.
#include "ui/actions/result_actions.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/archive/archive_fixtures.h"
#include "core/archive/rar_bytes.h"
#include "core/base/missing_time.h"
#include "support/fake_xdg_open.h"
#include "ui/actions/table_actions.h"
#include "ui/app/app_fixture.h"
#include "ui/app/frame_update.h"
#include "ui/i18n/dates.h"

namespace nv {
namespace {

using nv::testing::FakeXdgOpen;
using Texts = std::vector<std::string>;

// Checks what the user gets when results are opened, previewed, copied or dragged, with
// `FakeXdgOpen` recording the launches. A test builds its entries with `add()`, hands them over
// once with `show()`, then sets a selection or current row and calls an action. Notices and
// clipboard texts from the workers arrive only while frames run, so the polling helpers keep
// calling `take_app_events()` for up to ten seconds. Tests that expect no launch have nothing to
// wait for, so they sleep briefly and then look at the fake's record.
class ResultActions : public test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    build_idle();
  }

  // The returned id serves as the parent of later entries, so a tree is built from the top down.
  // The modification time is fixed; a test that needs another one inserts through `store_`
  // directly.
  EntryId add(EntryId parent, std::string_view name, bool folder = false, std::uint64_t size = 1) {
    return store_.insert_entry_next(name, parent, folder, size, 1700000000);
  }

  // Puts the index built so far in place, with these rows on screen.
  void show(std::vector<EntryId> rows, RowIndexSet member_rows = {}, std::shared_ptr<const GroupInfo> groups = {}) {
    // This moves the store away, so every `add()` of a test must come before `show()`. Later
    // changes go through `shared_index->write()`.
    app->jobs.shared_index = make_shared_index(std::move(store_));
    app->results.display_ids = std::make_shared<const std::vector<EntryId>>(std::move(rows));
    // Both lists share one vector, so the screen shows exactly the ids passed in, with no group
    // expanded. A test that wants location rows lists them itself and marks them in `member_rows`.
    app->results.result_rows = app->results.display_ids;
    app->results.member_rows = std::move(member_rows);
    app->results.group_info = std::move(groups);
  }
  // The range is half open, so (0, 2) means rows 0 and 1. It adds to what is already selected;
  // clear the selection first to replace it.
  void select(RowIndex start, RowIndex end) { add_selection_range(app->results.selection, start, end); }

  // Frames until the notice reads `want` (or 10 s pass); the notice then.
  std::string notice_after_frames(const std::string& want) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A notice that already reads `want` ends the loop before any frame runs. A test that expects
    // the same text twice must clear the notice in between.
    while (std::chrono::steady_clock::now() < give_up && app->window.notice != want) {
      take_app_events(*app, host);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // On a timeout this is whatever the window last said, so a failed comparison shows the actual
    // notice.
    return app->window.notice;
  }

  // The next clipboard text a frame receives.
  std::string next_clipboard_text() {
    // Drops texts from earlier copies. This relies on the copied text arriving in a later frame,
    // after the action has returned.
    host.clipboard.clear();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (host.clipboard.empty() && std::chrono::steady_clock::now() < give_up) {
      take_app_events(*app, host);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return host.clipboard.empty() ? "<none>" : host.clipboard.back();
  }

  // Must stay declared before `root_`, whose initializer calls `add()` and so needs a constructed
  // store.
  IndexStore store_;
  EntryId root_ = add(kNoEntry, "/data", true, 0);
};

TEST_F(ResultActions, TwentyRowsOpenTheFirstSixteenInOrder) {
  FakeXdgOpen fake;
  std::vector<EntryId> rows;
  Texts want;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "f" + std::to_string(100 + i);
    rows.push_back(add(root_, name));
    // The expected launches are f100 to f115; f116 to f119 are selected too but must not open.
    if (i < 16) want.push_back("/data/" + name);
  }
  show(rows);
  select(0, 20);
  // Set by hand so that the check below can see the action clear it.
  app->search.search_edited = true;
  open_on_enter(*app, host);
  EXPECT_FALSE(app->search.search_edited);  // the search was remembered
  EXPECT_EQ(fake.wait_for(16), want);
  // Gives a seventeenth launch time to show up before the count is taken.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(fake.opened().size(), 16u);
}

TEST_F(ResultActions, TheCurrentRowWithoutSelectionOrNothingToOpen) {
  FakeXdgOpen fake;
  const EntryId a = add(root_, "a.txt"), b = add(root_, "b.txt");
  show({a, b});
  open_selected_items(*app, host, OpenTarget::items);
  EXPECT_EQ(notice_after_frames("Nothing to open: the selected item is no longer in the index"),
            "Nothing to open: the selected item is no longer in the index");
  // With nothing selected, the current row is what opens: row 1, b.txt.
  app->results.current_row = 1;
  open_selected_items(*app, host, OpenTarget::items);
  EXPECT_EQ(fake.wait_for(1), (Texts{"/data/b.txt"}));

  // Selected entries that left the index.
  { app->jobs.shared_index->write()->remove_entries(std::vector<EntryId>{a}); }
  // The same notice is expected again, so an old copy of it would satisfy the wait without the
  // action having done anything.
  app->window.notice.clear();
  select(0, 1);
  open_selected_items(*app, host, OpenTarget::items);
  EXPECT_EQ(notice_after_frames("Nothing to open: the selected item is no longer in the index"),
            "Nothing to open: the selected item is no longer in the index");
}

TEST_F(ResultActions, BusyIndexOpensNothing) {
  FakeXdgOpen fake;
  show({add(root_, "a.txt")});
  select(0, 1);
  {
    // Write access is held during the call and released before the wait, so the busy answer has to
    // be settled while the call runs.
    auto writing = app->jobs.shared_index->write();
    open_selected_items(*app, host, OpenTarget::items);
  }
  EXPECT_EQ(notice_after_frames("The index is busy; try again in a moment"), "The index is busy; try again in a moment");
  EXPECT_TRUE(fake.opened().empty());
}

TEST_F(ResultActions, ProgramFailuresBecomeNotices) {
  FakeXdgOpen fake;
  show({add(root_, "a.txt")});
  select(0, 1);
  fake.exit_with(3);
  open_on_enter(*app, host);
  // The status in the notice is the one the fake was told to exit with. The next notice has a
  // different text, so no clearing is needed between the two.
  EXPECT_EQ(notice_after_frames("Could not open file (exit status: 3)"), "Could not open file (exit status: 3)");
  fake.remove();
  open_on_enter(*app, host);
  EXPECT_EQ(notice_after_frames("Could not open file: No such file or directory"),
            "Could not open file: No such file or directory");
}

TEST_F(ResultActions, EnterDuringAPendingContentSearchOpensNothing) {
  FakeXdgOpen fake;
  show({add(root_, "a.txt")});
  select(0, 1);
  app->search.content_query = true;
  // A content search counts as pending while the sent generation is ahead of the shown one, unless
  // `background_generation` equals the sent one, as it does further down.
  app->search.generation_sent = app->search.generation_shown + 1;
  app->search.search_edited = true;
  open_on_enter(*app, host);
  open_double_clicked_row(*app, host, 0);  // a double click on the row too
  // Enter still remembers the search even though it opens nothing.
  EXPECT_FALSE(app->search.search_edited);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(fake.opened().empty());
  // An automatic re-run of the search does not hold the rows back.
  app->search.background_generation = app->search.generation_sent;
  open_on_enter(*app, host);
  EXPECT_EQ(fake.wait_for(1), (Texts{"/data/a.txt"}));
}

TEST_F(ResultActions, DoubleClickSelectsAndOpensTheRow) {
  FakeXdgOpen fake;
  show({add(root_, "a.txt"), add(root_, "b.txt"), add(root_, "c.txt")});
  // Rows 0 and 1 are selected beforehand to show that the double click replaces the selection
  // instead of adding row 2 to it.
  select(0, 2);
  open_double_clicked_row(*app, host, 2);
  EXPECT_EQ(app->results.selection.ranges().size(), 1u);
  EXPECT_EQ(app->results.selection.ranges()[0], (RowRange{2, 3}));
  EXPECT_EQ(app->results.current_row, 2u);
  EXPECT_EQ(fake.wait_for(1), (Texts{"/data/c.txt"}));
}

TEST_F(ResultActions, OpenContainingFolder) {
  FakeXdgOpen fake;
  const EntryId docs = add(root_, "docs", true, 0);
  const EntryId a = add(docs, "a.txt");
  const EntryId b = add(root_, "b.txt");
  const EntryId zip = add(docs, "pack.zip");
  // The member hangs below the zip's own entry, which is not a folder. The containing folder is
  // therefore found above the zip, at /data/docs, and not at "inner".
  const EntryId member = add(add(zip, "inner", true, 0), "m.txt");
  const EntryId server = add(kNoEntry, "sftp://me@host/srv", true, 0);
  const EntryId remote = add(add(server, "pub", true, 0), "notes.md");
  show({a, b, member, remote});

  select(0, 2);  // several rows: only the first one's folder
  open_selected_path(*app, host);
  EXPECT_EQ(fake.wait_for(1), (Texts{"/data/docs"}));

  app->results.selection.clear();
  select(2, 3);  // a member: the folder of its compressed file
  open_selected_path(*app, host);
  // The fake's record grows over the whole test, so each step expects the earlier launches again
  // plus its own.
  EXPECT_EQ(fake.wait_for(2), (Texts{"/data/docs", "/data/docs"}));

  app->results.selection.clear();
  select(3, 4);  // a server item: its folder's address
  open_selected_path(*app, host);
  EXPECT_EQ(fake.wait_for(3), (Texts{"/data/docs", "/data/docs", "sftp://me@host/srv/pub/"}));
}

TEST_F(ResultActions, GroupHeadRowsAskForALocation) {
  FakeXdgOpen fake;
  const EntryId one = add(root_, "same.txt"), two = add(add(root_, "d", true, 0), "same.txt");
  auto groups = std::make_shared<GroupInfo>();
  // The group is keyed by its head's id, and the head is also one of its own locations. Expanding
  // it therefore gives three rows: the head, `one` again, and `two`.
  groups->groups[one] = {one, two};
  show({one}, {}, groups);
  select(0, 1);
  open_selected_path(*app, host);
  EXPECT_EQ(app->window.notice, "Choose a location below the expanded group");
  EXPECT_EQ(app->results.result_rows->size(), 3u);  // the head row and its two locations
  EXPECT_TRUE(app->results.selection.empty());
  start_drag_out(*app);  // nothing selected now: no drag
  EXPECT_FALSE(app->channels.drag_prepare_result);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(fake.opened().empty());
}

TEST_F(ResultActions, PreviewAndOpenWithTheCurrentRow) {
  FakeXdgOpen fake;
  add_file("docs/a.txt", "hello");
  // The zip is really written because the preview extracts from it; the entries below must name
  // the same path inside it.
  nv::testing::write_zip(tree(), tree() + "/pack.zip", {{"docs/", ""}, {"docs/m.txt", "member text"}});
  const EntryId base = add(kNoEntry, tree(), true, 0);
  const EntryId docs = add(base, "docs", true, 0);
  const EntryId a = add(docs, "a.txt", false, 5);
  const EntryId zip = add(base, "pack.zip");
  // Inserted directly because `add()` cannot set a time. This time differs from the one `add()`
  // uses, and 11 is the length of "member text", so the header check can tell whether this entry's
  // values are shown.
  const EntryId member = store_.insert_entry_next("m.txt", add(zip, "docs", true, 0), false, 11, 1600000000);
  show({docs, a, member});

  app->results.current_row = 0;  // a folder
  run_single_file_action(*app, host, SingleFileAction::preview);
  EXPECT_EQ(notice_after_frames("Choose a file for this action"), "Choose a file for this action");

  app->results.current_row = 1;
  run_single_file_action(*app, host, SingleFileAction::open_with);
  EXPECT_EQ(fake.wait_for(1), (Texts{tree() + "/docs/a.txt"}));

  run_single_file_action(*app, host, SingleFileAction::preview);
  ASSERT_TRUE(test::AppFixture::frames_until([&] {
    return app->window.preview_state && app->window.preview_state->path == tree() + "/docs/a.txt";
  }));
  PreviewWindow& plain = *app->window.preview_state;
  EXPECT_EQ(plain.display_name, tree() + "/docs/a.txt");
  // One deadline serves both previews: the second loop further down uses what is left of these ten
  // seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The window state appears before its text, so the answer is polled for separately.
  while (!take_preview_answer(plain) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(plain.text_view.text(), "hello");

  // A member: extracted, shown under its label with its stored size and time.
  app->results.current_row = 2;
  run_single_file_action(*app, host, SingleFileAction::preview);
  // The first preview's state is still set here, so the wait looks for the new name; testing only
  // that a state exists would pass at once.
  ASSERT_TRUE(test::AppFixture::frames_until(
      [&] { return app->window.preview_state && app->window.preview_state->display_name == "pack.zip › docs › m.txt"; }));
  PreviewWindow& shown = *app->window.preview_state;
  // The path must be that of an extracted copy, not of the archive.
  EXPECT_NE(shown.path, tree() + "/pack.zip");
  while (!take_preview_answer(shown) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(shown.text_view.text(), "member text");
  EXPECT_EQ(shown.header, "11 bytes  |  Modified: " + format_date_time(1600000000));
}

TEST_F(ResultActions, RarMembersOpenTheirCompressedFileButNeverPreview) {
  FakeXdgOpen fake;
  // The archive holds only a signature and an end block; x.txt exists in the index alone.
  nv::testing::write_bytes(tree() + "/old.rar", nv::testing::kRar5Signature + nv::testing::rar5_end());
  const EntryId base = add(kNoEntry, tree(), true, 0);
  const EntryId member = add(add(base, "old.rar"), "x.txt");
  show({member});
  select(0, 1);
  // Preview works on the current row and Enter on the selection, so both are set to the member.
  app->results.current_row = 0;
  run_single_file_action(*app, host, SingleFileAction::preview);
  EXPECT_EQ(notice_after_frames("Files inside RAR archives cannot be extracted"),
            "Files inside RAR archives cannot be extracted");
  EXPECT_FALSE(app->window.preview_state);
  open_on_enter(*app, host);
  EXPECT_EQ(fake.wait_for(1), (Texts{tree() + "/old.rar"}));
  const std::string fallback =
      "Files inside RAR archives cannot be extracted; the compressed file was opened instead";
  EXPECT_EQ(notice_after_frames(fallback), fallback);
}

TEST_F(ResultActions, ClipboardTexts) {
  const EntryId other_root = add(kNoEntry, "/srv", true, 0);
  // This id appears as row 0 and row 2. `member_rows` marks rows 1 and 2 as locations, which tells
  // the second appearance from the head row.
  const EntryId rep = add(root_, "same.txt");
  const EntryId twin = add(add(root_, "d", true, 0), "same.txt");
  const EntryId plain = add(other_root, "b.txt");
  const EntryId gone = add(root_, "gone.txt");
  const EntryId last = add(root_, "z.txt");
  auto groups = std::make_shared<GroupInfo>();
  groups->groups[rep] = {twin, rep};  // newest first
  // Rows: the group's head row, its two location rows, then the others.
  show({rep, twin, rep, plain, gone, root_, other_root, last}, RowIndexSet{1, 2}, groups);
  { app->jobs.shared_index->write()->remove_entries(std::vector<EntryId>{gone}); }

  // Rows are 0 head, 1 and 2 its locations, 3 b.txt, 4 the removed entry, 5 and 6 the roots, 7
  // z.txt. The path cases show that a line feed goes in only once there is text before it: rows 5
  // and 7 give "" then "/data", so "/data", while rows 3 and 5 give "/srv" then "", so "/srv\n".
  struct Case {
    std::vector<RowRange> rows;
    CopyText kind;
    std::string want;
  } cases[] = {
      {{}, CopyText::full_name, ""},
      // A head row stands for every location; its location rows add none again.
      {{{0, 4}}, CopyText::full_name, "/data/d/same.txt\n/data/same.txt\n/srv/b.txt"},
      {{{0, 1}, {2, 3}}, CopyText::name, "same.txt\nsame.txt"},
      // A removed entry is left out; rows past the end stand for nothing.
      {{{3, 5}, {9, 12}}, CopyText::full_name, "/srv/b.txt"},
      // Roots have no parent path: no blank line first, a line feed after.
      {{{5, 7}}, CopyText::path, ""},
      {{{5, 6}, {7, 8}}, CopyText::path, "/data"},
      {{{3, 4}, {5, 6}}, CopyText::path, "/srv\n"},
  };
  for (const Case& c : cases) {
    app->results.selection.clear();
    for (const RowRange& r : c.rows) select(r.start, r.end);
    copy_selection_text(*app, host, c.kind);
    EXPECT_EQ(next_clipboard_text(), c.want) << c.rows.size() << " ranges, kind " << int(c.kind);
  }
}

TEST_F(ResultActions, DragOutPreparation) {
  add_file("a.txt", "A");
  nv::testing::write_bytes(tree() + "/old.rar", nv::testing::kRar5Signature + nv::testing::rar5_end());
  const EntryId base = add(kNoEntry, tree(), true, 0);
  const EntryId a = add(base, "a.txt");
  const EntryId member = add(add(base, "old.rar"), "x.txt");
  show({a, member});

  select(0, 1);
  start_drag_out(*app);
  EXPECT_EQ(app->window.notice, "Preparing selected files for drag…");
  // The channel exists for as long as a preparation runs; the wait below ends when it is gone.
  ASSERT_TRUE(app->channels.drag_prepare_result);
  start_drag_out(*app);  // one preparation at a time
  const auto wait = [&] {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (app->channels.drag_prepare_result && std::chrono::steady_clock::now() < give_up) {
      wait_for_drag_step(*app, host);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return app->window.notice;
  };
  EXPECT_EQ(wait(), "Native drag-out is not on Linux in r5");

  app->results.selection.clear();
  // Row 0 could be dragged alone, but the RAR member in row 1 fails the whole drag.
  select(0, 2);
  start_drag_out(*app);
  EXPECT_EQ(wait(), "Files inside RAR archives cannot be extracted");

  // The button released before the files were ready.
  app->results.selection.clear();
  select(0, 1);
  start_drag_out(*app);
  // Set before any drag step has run, so the cancellation is seen before a finished preparation
  // could be used.
  app->results.drag_cancel_requested = true;  // what Escape or a release does
  EXPECT_EQ(wait(), "Drag cancelled");

  // Too many rows, and rows past the end.
  add_selection_range(app->results.selection, 0, 10001);
  // 10,001 rows is one over the limit. Only two rows are on screen, yet the limit notice comes
  // first, so the count is checked before the rows are looked up.
  start_drag_out(*app);
  EXPECT_EQ(app->window.notice, "Select at most 10,000 items for one drag");
  app->results.selection.clear();
  // Row 1 exists, rows 2 and 3 do not; the missing rows refuse the whole drag.
  select(1, 4);
  start_drag_out(*app);
  EXPECT_EQ(app->window.notice, "Nothing to open: the selected item is no longer in the index");
  {
    app->results.selection.clear();
    select(0, 1);
    auto writing = app->jobs.shared_index->write();
    start_drag_out(*app);
    // Read without running a frame: these refusals are given inside the call, and they leave no
    // channel behind.
    EXPECT_EQ(app->window.notice, "The index is busy; try again in a moment");
  }
  EXPECT_FALSE(app->channels.drag_prepare_result);
}

}  // namespace
}  // namespace nv
