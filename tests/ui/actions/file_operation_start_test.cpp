// Starting a bulk file operation from the application object: the real
// worker over a real tree, a scripted chooser, the question answered as the
// message box would, and the window closing while it waits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/scripted_chooser.h"
#include "ui/actions/result_actions.h"
#include "ui/app/app_fixture.h"
#include "ui/app/worker_events.h"
#include "ui/indexing/exit_save.h"

namespace nv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ScriptedChooser;

class FileOperationStart : public test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    add_file("a.txt", "a");
    add_file("b.txt", "b");
    fs::create_directories(tree() + "/target");
    build_idle();
    IndexStore store;
    const EntryId root = store.insert_entry_next(tree(), kNoEntry, true, 0, 1700000000);
    a_ = store.insert_entry_next("a.txt", root, false, 1, 1700000000);
    b_ = store.insert_entry_next("b.txt", root, false, 1, 1700000000);
    store.insert_entry_next("target", root, true, 0, 1700000000);
    app->jobs.shared_index = make_shared_index(std::move(store));
    app->jobs.live_worker->index.set(app->jobs.shared_index);
    app->results.display_ids = std::make_shared<const std::vector<EntryId>>(std::vector<EntryId>{a_, b_});
    app->results.result_rows = app->results.display_ids;
  }
  void select_both() { add_selection_range(app->results.selection, 0, 2); }

  // Frames until the busy flag is clear (10 s at most); the notice then.
  std::string notice_when_done() {
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < give_up && app->jobs.file_op_running->load()) {
      take_app_events(*app, host);
      std::this_thread::sleep_for(5ms);
    }
    take_app_events(*app, host);
    return app->window.notice;
  }

  // Frames until the worker's question is shown (10 s at most).
  bool question_shown() {
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (!app->file_ops.question && std::chrono::steady_clock::now() < give_up) {
      take_app_events(*app, host);
      std::this_thread::sleep_for(5ms);
    }
    return app->file_ops.question.has_value();
  }

  EntryId a_ = kNoEntry, b_ = kNoEntry;
};

TEST_F(FileOperationStart, ExportShowsItsSelectionUntilTheReportReplacesIt) {
  const std::string list = tree() + "/list.txt";
  app->file_ops.chooser = std::make_shared<ScriptedChooser>(ChooserAnswer{ChooserOutcome::chosen, list, {}});
  select_both();
  start_file_operation(*app, host, BulkAction::export_paths);
  EXPECT_TRUE(app->jobs.file_op_running->load() || app->window.notice.rfind("Exported", 0) == 0);
  EXPECT_EQ(app->window.dismissable_message, "Export TXT... | 2 selected");
  EXPECT_EQ(notice_when_done(), "Exported 2 paths to " + list);
  EXPECT_EQ(app->window.dismissable_message, "Exported 2 paths to " + list);
  std::ifstream in(list);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), tree() + "/a.txt\n" + tree() + "/b.txt\n");
}

TEST_F(FileOperationStart, NothingStartsWithoutRowsWhileBusyOrWhenNoThreadCanStart) {
  auto chooser = std::make_shared<ScriptedChooser>(ChooserAnswer{});
  app->file_ops.chooser = chooser;
  start_file_operation(*app, host, BulkAction::copy_to);  // no selection
  select_both();
  app->jobs.file_op_running->store(true);
  start_file_operation(*app, host, BulkAction::copy_to);  // one runs already
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(chooser->questions.empty());
  app->jobs.file_op_running->store(false);
  app->threads.refuse_new_threads_for_tests(true);
  start_file_operation(*app, host, BulkAction::copy_to);
  EXPECT_FALSE(app->jobs.file_op_running->load());
  EXPECT_EQ(app->window.notice, "Could not start a background task; try again in a moment");
}

// A group's head row stands for several locations: the group opens and the
// user is asked to choose one below it; nothing starts.
TEST_F(FileOperationStart, AGroupHeadAmongTheSelectionExpandsTheGroupAndStartsNothing) {
  auto chooser = std::make_shared<ScriptedChooser>(ChooserAnswer{ChooserOutcome::chosen, tree() + "/target", {}});
  app->file_ops.chooser = chooser;
  auto groups = std::make_shared<GroupInfo>();
  groups->groups[a_] = {a_, b_};
  app->results.group_info = groups;
  select_both();
  start_file_operation(*app, host, BulkAction::copy_to);
  EXPECT_EQ(app->window.notice, "Choose a location below the expanded group");
  EXPECT_FALSE(app->jobs.file_op_running->load());
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(chooser->questions.empty());
  EXPECT_FALSE(fs::exists(tree() + "/target/a.txt"));
}

TEST_F(FileOperationStart, DeleteAsksInTheWindowAndNoKeepsTheFiles) {
  select_both();
  start_file_operation(*app, host, BulkAction::remove);
  ASSERT_TRUE(question_shown());
  EXPECT_EQ(app->file_ops.question->box.title, "Delete selected items?");
  EXPECT_EQ(app->file_ops.question->box.text,
            "Move 2 selected files or folders, including folder contents, to Trash?");
  // Enter and Escape both answer No.
  ASSERT_TRUE(app->file_ops.question->box.default_button);
  EXPECT_EQ(app->file_ops.question->box.buttons[*app->file_ops.question->box.default_button].label, "No");
  app->file_ops.question->answer->give(false);
  app->file_ops.question.reset();
  EXPECT_EQ(notice_when_done(), "Delete cancelled");
  EXPECT_TRUE(fs::exists(tree() + "/a.txt"));
}

// The window closes while the question is shown: the worker hears No and
// ends; nothing waits for the user.
TEST_F(FileOperationStart, ClosingTheWindowAnswersAPendingQuestionNo) {
  select_both();
  start_file_operation(*app, host, BulkAction::remove);
  ASSERT_TRUE(question_shown());
  on_exit(*app);
  EXPECT_FALSE(app->file_ops.question);
  EXPECT_EQ(notice_when_done(), "Delete cancelled");
  EXPECT_FALSE(app->jobs.file_op_running->load());
  EXPECT_TRUE(fs::exists(tree() + "/b.txt"));
}

}  // namespace
}  // namespace nv
