// What the table's rows start after the table: a drag-out of the selection
// (its limits and refusals, and the preparation it starts over a real index),
// and the double-click open.
#include "ui/actions/table_actions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/base/missing_time.h"
#include "ui/app/frame_update.h"
#include "ui/state/fake_host.h"
#include "ui/state/main_app.h"
#include "ui/state/timers.h"

namespace nv {
namespace {

using Ids = std::vector<EntryId>;

class TableActions : public ::testing::Test {
 protected:
  // An index of one folder holding `files` files; a row for each file.
  void index_files(std::size_t files) {
    app.jobs.shared_index = make_shared_index();
    Ids ids;
    {
      auto w = app.jobs.shared_index->write();
      const EntryId root = w->insert_entry_next("/nowhere-nvfind", kNoEntry, true, 0, kMissingTime);
      for (std::size_t i = 0; i < files; ++i)
        ids.push_back(w->insert_entry_next("f" + std::to_string(i), root, false, 1, kMissingTime));
    }
    show(std::move(ids));
  }
  void show(Ids ids) {
    app.results.display_ids = std::make_shared<const Ids>(std::move(ids));
    app.results.result_rows = app.results.display_ids;
  }
  void select(RowIndex start, RowIndex end) {
    app.results.selection.clear();
    add_selection_range(app.results.selection, start, end);
  }
  // Waits for the preparation's one answer, so that its thread has ended.
  std::optional<DragResult> answer() {
    for (int i = 0; i < 2000; ++i) {
      if (auto a = app.channels.drag_prepare_result->try_recv()) return a;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
  }

  MainApp app;
  test::FakeHost host;
};

TEST_F(TableActions, DragOfTenThousandRowsStartsAndOfOneMoreIsRefused) {
  index_files(10'001);
  select(0, 10'001);
  start_drag_out(app);
  EXPECT_EQ(app.window.notice, "Select at most 10,000 items for one drag");
  EXPECT_EQ(app.channels.drag_prepare_result, nullptr);

  select(0, 10'000);
  app.results.drag_cancel_requested = true;  // left from an earlier drag
  start_drag_out(app);
  EXPECT_EQ(app.window.notice, "Preparing selected files for drag…");
  ASSERT_NE(app.channels.drag_prepare_result, nullptr);
  EXPECT_FALSE(app.results.drag_cancel_requested);
  // The files do not exist: the preparation answers with why.
  std::optional<DragResult> a = answer();
  ASSERT_TRUE(a.has_value());
  EXPECT_FALSE(a->has_value());

  // While one preparation is waited for, another drag starts nothing.
  app.window.notice.clear();
  start_drag_out(app);
  EXPECT_TRUE(app.window.notice.empty());
}

TEST_F(TableActions, DragRefusals) {
  index_files(3);
  // A group of the first two files, shown collapsed: its head row is row 0.
  auto groups = std::make_shared<GroupInfo>();
  const Ids files = *app.results.display_ids;
  groups->groups[files[0]] = {files[0], files[1]};
  app.results.group_info = groups;
  show({files[0], files[2]});
  select(0, 2);
  start_drag_out(app);
  EXPECT_EQ(app.window.notice, "Expand the group and choose a location");

  // Selected rows past the end of a result that got shorter.
  app.results.group_info.reset();
  select(1, 5);
  start_drag_out(app);
  EXPECT_EQ(app.window.notice, "Nothing to open: the selected item is no longer in the index");

  // An entry that is no longer in the index.
  show({files[2], 999'999});
  select(0, 2);
  start_drag_out(app);
  EXPECT_EQ(app.window.notice, "Nothing to open: the selected item is no longer in the index");

  // A writer holds the index.
  show({files[2]});
  select(0, 1);
  {
    auto writer = app.jobs.shared_index->write();
    start_drag_out(app);
  }
  EXPECT_EQ(app.window.notice, "The index is busy; try again in a moment");
  EXPECT_EQ(app.channels.drag_prepare_result, nullptr);

  // Nothing selected, or a content search pending: nothing happens.
  app.window.notice.clear();
  app.results.selection.clear();
  start_drag_out(app);
  select(0, 1);
  app.search.content_query = true;
  app.search.generation_sent = 2;
  start_drag_out(app);
  EXPECT_TRUE(app.window.notice.empty());
  EXPECT_EQ(app.channels.drag_prepare_result, nullptr);
}

TEST_F(TableActions, DoubleClickSelectsTheRowAloneAndRemembersTheSearch) {
  show({5, 6, 7, 8});
  select(0, 3);
  app.results.current_row = 0;
  app.results.anchor_row = 0;
  app.search.search_edited = true;
  app.channels.drag_prepare_result = std::make_shared<DragResultChannel>();
  open_double_clicked_row(app, host, 2);
  EXPECT_TRUE(app.results.drag_cancel_requested);
  EXPECT_EQ(app.results.selection.count(), 1u);
  EXPECT_TRUE(app.results.selection.contains(2));
  EXPECT_EQ(app.results.current_row, 2u);
  EXPECT_EQ(app.results.anchor_row, 2u);
  EXPECT_FALSE(app.search.search_edited) << "remembered";

  // A row past the end only remembers the search.
  app.search.search_edited = true;
  open_double_clicked_row(app, host, 9);
  EXPECT_TRUE(app.results.selection.contains(2));
  EXPECT_EQ(app.results.current_row, 2u);
  EXPECT_FALSE(app.search.search_edited);
}

TEST_F(TableActions, WaitForThePreparedDragEndsWithOneNotice) {
  struct Case {
    const char* what;
    std::optional<DragResult> answer;  // none: the worker ended without one
    bool closing;
    std::string want;
  } cases[] = {
      {"prepared", DragResult{std::vector<std::string>{"/a"}}, false, "Native drag-out is not on Linux in r5"},
      {"failed", DragResult{std::unexpected(std::string("Cannot read /a"))}, false, "Cannot read /a"},
      {"window closing", DragResult{std::vector<std::string>{"/a"}}, true, "Drag cancelled"},
      {"no answer", std::nullopt, false, "Drag preparation stopped"},
  };
  for (const Case& c : cases) {
    auto channel = std::make_shared<DragResultChannel>();
    app.channels.drag_prepare_result = channel;
    app.results.drag_cancel_requested = false;
    host.closing = c.closing;
    host.forget();
    wait_for_drag_step(app, host);  // nothing yet: ask again soon
    EXPECT_EQ(host.soonest(), kDragRepaint) << c.what;
    if (c.answer) channel->send(*c.answer);
    channel->close();
    wait_for_drag_step(app, host);
    EXPECT_EQ(app.window.notice, c.want) << c.what;
    EXPECT_EQ(app.channels.drag_prepare_result, nullptr) << c.what;
  }
}

}  // namespace
}  // namespace nv
