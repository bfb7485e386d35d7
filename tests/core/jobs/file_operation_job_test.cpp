// The bulk file operation's worker over a real tree scanned into an index:
// the chooser and the question answered by stand-ins, the steps and the
// re-listing real.
#include "core/jobs/file_operation_job.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "relist_fixture.h"
#include "support/scripted_chooser.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::live_paths;
using testing::make_file;
using testing::ScriptedChooser;
using testing::TempDir;

// The members are the shared state of one simulated window: request() hands them to a worker,
// run() lets the worker finish and checks the outcome, and the tests then look at the index, the
// disk and the flags. A test that makes several requests relies on run() leaving busy_ false and
// reports_ empty.
class FileOperationJob : public ::testing::Test {
 protected:
  void SetUp() override {
    make_file(dir_ / "tree/a.txt", 3);
    make_file(dir_ / "tree/b.txt", 4);
    make_file(dir_ / "tree/folder/inner.txt", 5);
    fs::create_directories(dir_ / "tree/target");
    // The scan comes after the files and the empty target folder exist, so all of them are index
    // entries before an operation starts. Files made later reach index_ only if the worker puts
    // them there.
    index_ = testing::scan_tree(dir_ / "tree", matcher_);
    shared_ = new_index_worker_shared(index_, std::make_shared<const ExclusionMatcher>(matcher_), {});
  }

  // A request over the entries whose paths are `selected`, in that order.
  FileOperationRequest request(FileOperation op, std::vector<std::string> selected,
                               std::shared_ptr<FileChooser> chooser) {
    FileOperationRequest r;
    r.operation = op;
    r.index = index_;
    r.shared = shared_;
    // The outer loop runs over the wanted paths, not over the index, so entries are handed on in
    // the order given. A path with no live entry yields nothing, which is how a test gets an empty
    // selection by naming a file that was never there.
    r.walk_selection = [selected](const IndexStore& s, const std::function<void(EntryId)>& use) {
      for (const std::string& want : selected)
        for (std::uint64_t i = 0; i < s.entry_total(); ++i)
          if (s.record(static_cast<EntryId>(i)).live() && entry_path(s, static_cast<EntryId>(i)) == want)
            use(static_cast<EntryId>(i));
    };
    r.chooser = std::move(chooser);
    r.busy = busy_;
    // Raised here, before the worker starts, so the later check for false proves that the worker
    // itself lowered it.
    busy_->store(true);
    r.stop = stop_;
    // Runs on whichever thread the worker uses and takes no lock, so reports_ may be read only
    // after the worker has returned or been joined.
    r.report = [this](std::string m) { reports_.push_back(std::move(m)); };
    return r;
  }
  std::shared_ptr<ScriptedChooser> choosing(const std::string& path) {
    return std::make_shared<ScriptedChooser>(ChooserAnswer{ChooserOutcome::chosen, path, {}});
  }
  std::string run(FileOperationRequest r) {
    // Called directly instead of on a new thread, so everything the worker does is finished when
    // the checks below run.
    file_operation_thread(std::move(r));
    EXPECT_FALSE(busy_->load());
    // One report per operation is the rule, for success, cancel and refusal alike. Two messages,
    // or none, fail here whichever test is running.
    EXPECT_EQ(reports_.size(), 1u);
    std::string last = reports_.empty() ? "" : reports_.back();
    // Emptied so that the next run in the same test again counts from zero.
    reports_.clear();
    return last;
  }

  TempDir dir_{"nvfind-fileop-job"};
  ExclusionMatcher matcher_;
  SharedIndex index_;
  std::shared_ptr<IndexWorkerShared> shared_;
  std::shared_ptr<std::atomic<bool>> busy_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
  std::vector<std::string> reports_;
};

TEST_F(FileOperationJob, CopyFinishesAndTheIndexShowsTheCopiesAtOnce) {
  const std::string t = dir_ / "tree";
  // Taken before the copy because only growth matters; the check does not depend on how many steps
  // one operation adds.
  const auto before = shared_->change_generation.load();
  auto chooser = choosing(t + "/target");
  // The folder's own file is selected too: only the folder is copied.
  EXPECT_EQ(run(request(FileOperation::copy, {t + "/a.txt", t + "/folder", t + "/folder/inner.txt"}, chooser)),
            "Copy finished");
  // ASSERT rather than EXPECT, because the next lines index into questions and must not run if it
  // is empty.
  ASSERT_EQ(chooser->questions.size(), 1u);
  EXPECT_EQ(chooser->questions[0].kind, ChooserKind::choose_folder);
  EXPECT_EQ(chooser->questions[0].title, "Copy to...");
  const auto paths = live_paths(index_);
  EXPECT_TRUE(paths.count(t + "/target/a.txt"));
  EXPECT_TRUE(paths.count(t + "/target/folder/inner.txt"));
  EXPECT_TRUE(paths.count(t + "/a.txt"));
  EXPECT_GT(shared_->change_generation.load(), before);
  EXPECT_TRUE(shared_->dirty.load());
  // The copies went into the index directly, so no full check is needed to find them; the next
  // test but one covers the opposite case.
  EXPECT_FALSE(shared_->full_check_requested.load());
}

TEST_F(FileOperationJob, MoveReListsBothSides) {
  const std::string t = dir_ / "tree";
  EXPECT_EQ(run(request(FileOperation::move, {t + "/b.txt"}, choosing(t + "/target"))), "Move finished");
  const auto paths = live_paths(index_);
  EXPECT_TRUE(paths.count(t + "/target/b.txt"));
  // The old entry has to stop being live as well. Listing only the target folder would leave b.txt
  // in the index twice.
  EXPECT_FALSE(paths.count(t + "/b.txt"));
}

TEST_F(FileOperationJob, WhilePausedOrHeldTheFullCheckIsRequestedInsteadOfApplying) {
  const std::string t = dir_ / "tree";
  shared_->progress->paused->store(true);
  EXPECT_EQ(run(request(FileOperation::copy, {t + "/a.txt"}, choosing(t + "/folder"))), "Copy finished");
  EXPECT_TRUE(fs::exists(t + "/folder/a.txt"));
  // The file is on disk but not in the index: a paused index must not be changed, so the worker
  // leaves the finding to the full check.
  EXPECT_FALSE(live_paths(index_).count(t + "/folder/a.txt"));
  // exchange reads the flag and clears it in one step. Without the clearing, the last check of
  // this test would pass on the value left by the first copy.
  EXPECT_TRUE(shared_->full_check_requested.exchange(false));
  // Pausing ends before the hold begins, so the second copy meets the hold as its only reason not
  // to apply.
  shared_->progress->paused->store(false);
  shared_->hold_live_changes.store(true);
  EXPECT_EQ(run(request(FileOperation::copy, {t + "/b.txt"}, choosing(t + "/folder"))), "Copy finished");
  EXPECT_FALSE(live_paths(index_).count(t + "/folder/b.txt"));
  EXPECT_TRUE(shared_->full_check_requested.load());
}

TEST_F(FileOperationJob, ExportWritesTheSelectedPathsAndCountsThem) {
  const std::string t = dir_ / "tree";
  auto chooser = choosing(dir_ / "list.txt");
  // b.txt is selected before a.txt, so the comparison of the file's text shows that the
  // selection's order is kept and not sorted by name.
  EXPECT_EQ(run(request(FileOperation::export_txt, {t + "/b.txt", t + "/a.txt"}, chooser)),
            "Exported 2 paths to " + (dir_ / "list.txt"));
  std::ifstream in(dir_ / "list.txt");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), t + "/b.txt\n" + t + "/a.txt\n");
  ASSERT_EQ(chooser->questions.size(), 1u);
  EXPECT_EQ(chooser->questions[0].kind, ChooserKind::save_file);
  EXPECT_EQ(chooser->questions[0].proposed_name, "selected-files.txt");
  EXPECT_EQ(chooser->questions[0].filters, (std::vector<ChooserFilter>{{"Text file", {"*.txt"}}}));
}

TEST_F(FileOperationJob, CancelsAndAnUnavailableChooserEachSayTheirOwnText) {
  const std::string t = dir_ / "tree";
  // A default-constructed answer carries no path and counts as a cancel. The same chooser serves
  // both runs, so the differing texts come from the operation alone.
  auto cancelled = std::make_shared<ScriptedChooser>(ChooserAnswer{});
  EXPECT_EQ(run(request(FileOperation::copy, {t + "/a.txt"}, cancelled)), "File operation cancelled");
  EXPECT_EQ(run(request(FileOperation::export_txt, {t + "/a.txt"}, cancelled)), "Export cancelled");
  auto none = std::make_shared<ScriptedChooser>(
      ChooserAnswer{ChooserOutcome::unavailable, {}, chooser_unavailable_message("no portal")});
  EXPECT_EQ(run(request(FileOperation::move, {t + "/a.txt"}, none)),
            "The desktop's file chooser is not available: no portal");
  EXPECT_TRUE(fs::exists(t + "/a.txt"));
  // Nothing selected any more.
  EXPECT_EQ(run(request(FileOperation::copy, {t + "/gone.txt"}, choosing(t + "/target"))),
            "The selected items are no longer available.");
}

TEST_F(FileOperationJob, DeleteAsksOnceWithTheCleanedCountAndNoKeepsEverything) {
  const std::string t = dir_ / "tree";
  std::vector<std::string> asked;
  // Trash needs no destination, so there is no chooser; the only question goes through r.ask.
  auto r = request(FileOperation::trash, {t + "/folder", t + "/folder/inner.txt", t + "/a.txt"}, nullptr);
  r.ask = [&](const std::string& title, const std::string& text) {
    asked.push_back(title + " | " + text);
    auto answer = make_shared_answer<bool>();
    // The answer is given before it is returned, so the worker finds it ready and the test needs
    // no second thread.
    answer->give(false);
    return answer;
  };
  EXPECT_EQ(run(std::move(r)), "Delete cancelled");
  ASSERT_EQ(asked.size(), 1u);
  // Three entries are selected, but folder/inner.txt goes along with its folder, so the count is
  // 2: the folder and a.txt.
  EXPECT_EQ(asked[0], "Delete selected items? | Move 2 selected files or folders, including folder contents, to Trash?");
  EXPECT_TRUE(fs::exists(t + "/folder/inner.txt"));
}

// Members of compressed files, then server items, refuse the whole
// operation, whatever else is selected; nothing is asked or touched.
TEST_F(FileOperationJob, MembersAndServerItemsAreRefusedAsAWhole) {
  EntryId remote = kNoEntry, member = kNoEntry, local = kNoEntry;
  {
    // The inner braces drop w before a worker runs, since the worker has to read the same index.
    auto w = index_->write();
    const EntryId root = w->insert_entry_next("sftp://me@host:22", kNoEntry, true, 0, 0);
    remote = w->insert_entry_next("remote.txt", root, false, 1, 0);
    for (std::uint64_t i = 0; i < w->entry_total(); ++i)
      if (entry_path(*w, static_cast<EntryId>(i)) == dir_ / "tree/a.txt") local = static_cast<EntryId>(i);
    // Both entries exist in the index only, with nothing on disk. The pack is inserted as a file
    // beside a.txt, and having a file as its parent is what makes inside.txt a member.
    const EntryId pack = w->insert_entry_next("pack.zip", w->record(local).parent, false, 10, 0);
    member = w->insert_entry_next("inside.txt", pack, false, 1, 0);
  }
  auto selecting = [](std::vector<EntryId> ids) {
    return [ids](const IndexStore&, const std::function<void(EntryId)>& use) {
      for (EntryId id : ids) use(id);
    };
  };
  for (FileOperation op : {FileOperation::copy, FileOperation::move, FileOperation::trash}) {
    auto chooser = choosing(dir_ / "tree/target");
    auto r = request(op, {}, chooser);
    r.walk_selection = selecting({local, remote, member});
    // The selection holds a server item too, yet the text is the one for members: that check comes
    // first. Without the member, the next run gets the server text.
    EXPECT_EQ(run(std::move(r)), "Items inside a compressed file cannot be copied, moved, deleted or excluded");
    // A moved-from request cannot be used again, and building a new one also raises busy_ for the
    // next run.
    r = request(op, {}, chooser);
    r.walk_selection = selecting({local, remote});
    EXPECT_EQ(run(std::move(r)), "Items on a server cannot be copied, moved, deleted or excluded");
    EXPECT_TRUE(chooser->questions.empty());
  }
  // Export writes their index paths like any other entry's.
  auto r = request(FileOperation::export_txt, {}, choosing(dir_ / "list.txt"));
  r.walk_selection = selecting({remote, member});
  EXPECT_EQ(run(std::move(r)), "Exported 2 paths to " + (dir_ / "list.txt"));
  std::ifstream in(dir_ / "list.txt");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "sftp://me@host:22/remote.txt\n" + (dir_ / "tree/pack.zip/inside.txt") + "\n");
  EXPECT_TRUE(fs::exists(dir_ / "tree/a.txt"));
}

// The window closes while the chooser is open and the portal never answers:
// the request is closed, the worker ends with a cancel at once.
TEST_F(FileOperationJob, ClosingTheWindowClosesAnOpenChooser) {
  const std::string t = dir_ / "tree";
  // An empty optional means that the chooser takes the question and never answers it.
  auto never = std::make_shared<ScriptedChooser>(std::nullopt);
  std::thread worker([&] { file_operation_thread(request(FileOperation::copy, {t + "/a.txt"}, never)); });
  // Gives the worker time to reach the open chooser. If it had already ended, busy_ would be false
  // and the next check would say so.
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(busy_->load());
  const auto start = std::chrono::steady_clock::now();
  stop_->store(true);
  worker.join();
  // The bound is generous for slow machines, but still finite: a worker that waited for the answer
  // would never be joined at all.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_TRUE(never->closed.load());
  EXPECT_FALSE(busy_->load());
  // Read without a lock, which is sound because join() has already ended the only thread that
  // writes to it.
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0], "File operation cancelled");
}

}  // namespace
}  // namespace nv
