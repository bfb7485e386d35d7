// Moving the saved index to another folder: index.bin and every side file go
// along; a move that fails leaves the old files and nothing new behind.
#include "ui/state/index_move.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include "core/index/index_side_files.h"
#include "core/index/save_job.h"
#include "core/index/shared_index.h"

namespace nv {
namespace {

namespace fs = std::filesystem;

// The five files of a saved index. SetUp must leave all of them in old/, because the failure tests
// expect each one to be there still after the move.
const char* const kSideFiles[] = {"index.bin", "index.key", "index.sources", "index.checks", "index.exclusions"};

// One folder holding one file. The folder goes in first because the file needs its id as parent.
SharedIndex small_index() {
  SharedIndex index = make_shared_index();
  auto w = index->write();
  const EntryId root = w->insert_entry_next("/data", kNoEntry, true, 0, 0);
  w->insert_entry_next("report.txt", root, false, 10, 0);
  return index;
}

// An unreadable file gives an empty string, so comparing two results proves something only when
// the files are known to exist.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Starts each test with a full saved index in old/. The index and its sources are written by the
// real writers under the key "key-1", which later reads must repeat; the checks and exclusions
// files hold plain text, enough to see whether they are carried along.
class IndexMoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "old");
    IndexProgress progress;
    ASSERT_TRUE(save_index_job(index_, old_path(), "key-1", progress, {}).has_value());
    const std::vector<std::string> roots{"/data"};
    ASSERT_TRUE(write_sources_file(old_path(), "key-1", roots).has_value());
    std::ofstream(dir_ / "old/index.checks") << "checks of the sources";
    std::ofstream(dir_ / "old/index.exclusions") << "exclusion snapshot";
  }
  std::string old_path() const { return dir_ / "old/index.bin"; }
  // Neither new nor deeper exists after SetUp, so a move to this path succeeds only if the missing
  // folders get created.
  std::string new_path() const { return dir_ / "new/deeper/index.bin"; }

  testing::TempDir dir_{"nvfind-move"};
  SharedIndex index_ = small_index();
};

TEST_F(IndexMoveTest, EverySideFileGoesAlong) {
  // Read before the move, because the old file is gone afterwards.
  const std::string checks = slurp(dir_ / "old/index.checks");
  ASSERT_TRUE(move_saved_index(index_, old_path(), new_path(), "key-1", {}).has_value());
  for (const char* name : kSideFiles) {
    EXPECT_TRUE(fs::exists(dir_ / (std::string("new/deeper/") + name))) << name;
    EXPECT_FALSE(fs::exists(dir_ / (std::string("old/") + name))) << name;
  }
  EXPECT_EQ(slurp(dir_ / "new/deeper/index.checks"), checks);
  // Reading the key and the sources back through their own readers shows that the files are usable
  // in the new place, beyond merely existing there.
  EXPECT_EQ(read_index_key(new_path()), "key-1");
  EXPECT_EQ(read_sources_file(new_path(), "key-1"), std::vector<std::string>{"/data"});
}

TEST_F(IndexMoveTest, AFailedMoveLeavesTheOldIndexAndNothingNew) {
  std::ofstream(dir_ / "blocker") << "a file where a folder should be";
  // The blocker is a regular file, so no path below it can be created and the move has nowhere to
  // write.
  auto moved = move_saved_index(index_, old_path(), dir_ / "blocker/index.bin", "key-1", {});
  EXPECT_FALSE(moved.has_value());
  for (const char* name : kSideFiles) EXPECT_TRUE(fs::exists(dir_ / (std::string("old/") + name))) << name;

  // A failure after the side files were copied removes the copies.
  fs::create_directories(dir_ / "new2/index.bin");  // the save cannot rename over a folder
  // The inner folder makes the target non-empty, so a plain remove of index.bin cannot clear the
  // way for the rename either.
  fs::create_directories(dir_ / "new2/index.bin/inside");
  moved = move_saved_index(index_, old_path(), dir_ / "new2/index.bin", "key-1", {});
  EXPECT_FALSE(moved.has_value());
  EXPECT_FALSE(fs::exists(dir_ / "new2/index.sources"));
  EXPECT_FALSE(fs::exists(dir_ / "new2/index.checks"));
  for (const char* name : kSideFiles) EXPECT_TRUE(fs::exists(dir_ / (std::string("old/") + name))) << name;
}

TEST_F(IndexMoveTest, TheSameFolderUnderAnotherSpellingIsNoMove) {
  // The path differs as text but names the same file. Treated as a real move, it could end with
  // the old files being deleted, and those are also the new ones.
  ASSERT_TRUE(move_saved_index(index_, old_path(), dir_ / "old/./index.bin", "key-1", {}).has_value());
  for (const char* name : kSideFiles) EXPECT_TRUE(fs::exists(dir_ / (std::string("old/") + name))) << name;
}

TEST_F(IndexMoveTest, TheThreadReportsAFailure) {
  std::ofstream(dir_ / "blocker") << "x";
  auto events = std::make_shared<AppEventChannel>();
  auto state = std::make_shared<IndexMove>();
  // The work is done by the time this call returns, so the checks below need no waiting. The
  // failure is reported twice: in the shared state, and as an event for the application.
  move_index_thread(IndexMoveInputs{old_path(), dir_ / "blocker/index.bin", "key-1", index_,
                                    std::make_shared<std::mutex>(), nullptr, EventSender(events, {}), state});
  EXPECT_TRUE(state->finished.load());
  ASSERT_TRUE(state->error.get());
  auto event = events->try_recv();
  ASSERT_TRUE(event);
  // get_if gives null when the event holds another type, which the assertion catches before the
  // text is read.
  auto* notice = std::get_if<NoticeEvent>(&*event);
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->text.rfind("Could not move the index: ", 0), 0u) << notice->text;
}

}  // namespace
}  // namespace nv
