/*
 * Checks save_index_job, which brings the name order up to date and then writes index.bin,
 * index.key and index.sources before calling a journal step. The tests run it on real temporary
 * folders and look at the files left behind, after success, after a failure at each step, and
 * after a stop. The last ones run the save on a second thread while paused is set, and show that
 * the index can still be changed during the wait. Progress flags steer the job and also report its
 * end.
 */
#include "core/index/save_job.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "core/index/index_file.h"
#include "core/index/index_file_fixtures.h"
#include "core/index/index_side_files.h"
#include "core/index/name_order.h"

namespace nv {
namespace {

using namespace std::chrono_literals;
using testing::IndexTempDir;

constexpr std::string_view kKey = "v2|true|0:|0:";

SharedIndex shaped_index() { return make_shared_index(testing::shaped_store()); }

// A journal step that records its calls and gives `error` when set.
struct JournalProbe {
  int calls = 0;
  std::string path, key;
  std::function<void()> check;
  std::optional<IoError> error;
  // The lambda captures this, so a copied probe would still record into the original. Only step is
  // handed to the job, and the probe must outlive that call.
  JournalStep step = [this](const std::string& p, std::string_view k) -> Result<void> {
    ++calls;
    path = p;
    key = std::string(k);
    if (check) check();
    if (error) return fail(*error);
    return {};
  };
};

// A folder holding a saved index, its key and a valid index.sources, as a
// finished scan leaves it.
struct SavedIndex {
  // dir must be declared before index, whose initialiser builds its path from it.
  IndexTempDir dir;
  std::string index = dir / "index.bin";
  std::vector<std::string> roots = {"/", "/data/"};
  SavedIndex() {
    auto progress = new_index_progress();
    EXPECT_TRUE(save_index_job(shaped_index(), index, kKey, *progress, nullptr));
    // The save job refreshes index.sources only where a valid one exists, so the first one has to
    // be written directly.
    EXPECT_TRUE(write_sources_file(index, kKey, roots));
  }
  std::string sources_bytes() const { return testing::read_bytes(dir / "index.sources"); }
};

TEST(SaveJob, WritesIndexKeySourcesThenJournal) {
  SavedIndex saved;
  SharedIndex index = shaped_index();
  // The extra entry makes the new index one entry larger than the saved one, so the check below
  // can tell which of them is on disk.
  index->write()->insert_entry_next("added-later", 0, false, 0, 0);
  JournalProbe journal;
  journal.check = [&] {
    // By the time the journal runs, the three files describe the new index.
    auto loaded = load_index_file(saved.index, nullptr);
    // An ASSERT here returns from the lambda only; the save carries on and the test still fails.
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->entry_total(), index->read()->entry_total());
    EXPECT_EQ(read_index_key(saved.index), kKey);
    EXPECT_EQ(read_sources_file(saved.index, kKey), saved.roots);
  };
  auto progress = new_index_progress();
  auto r = save_index_job(index, saved.index, kKey, *progress, journal.step);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(journal.calls, 1);
  EXPECT_EQ(journal.path, saved.index);
  EXPECT_EQ(journal.key, kKey);
  EXPECT_TRUE(progress->finished.load());
  EXPECT_EQ(progress->phase.load(), 3u);
  EXPECT_EQ(progress->done.load(), progress->total.load());
  // Comparing the full listing also proves that no temporary file stayed behind.
  EXPECT_EQ(saved.dir.names(), (std::vector<std::string>{"index.bin", "index.key", "index.sources"}));
}

TEST(SaveJob, SourcesAreWrittenOnlyWhenAValidFileWasThere) {
  IndexTempDir dir;
  auto progress = new_index_progress();
  ASSERT_TRUE(save_index_job(shaped_index(), dir / "index.bin", kKey, *progress, nullptr));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"index.bin", "index.key"}));

  // A damaged file counts as absent: the job neither repairs nor deletes it, and its bytes stay
  // the same.
  testing::write_bytes(dir / "index.sources", "IFS1 but damaged");
  ASSERT_TRUE(save_index_job(shaped_index(), dir / "index.bin", kKey, *progress, nullptr));
  EXPECT_EQ(testing::read_bytes(dir / "index.sources"), "IFS1 but damaged");

  // Sources recorded for another key are not carried over to this one.
  SavedIndex saved;
  ASSERT_TRUE(save_index_job(shaped_index(), saved.index, "v2|other", *progress, nullptr));
  // Not even the old key may read the sources now, because the index beside them was saved under
  // another key.
  EXPECT_EQ(read_sources_file(saved.index, kKey), std::nullopt);
  EXPECT_EQ(read_sources_file(saved.index, "v2|other"), std::nullopt);
}

TEST(SaveJob, StaleNameOrderIsRebuiltBeforeSaving) {
  IndexTempDir dir;
  SharedIndex index = shaped_index();
  // Makes sure the fixture starts with an order that is behind; otherwise the rebuild would not be
  // tested.
  ASSERT_LT(index->read()->sorted_until(), index->read()->entry_total());
  auto progress = new_index_progress();
  ASSERT_TRUE(save_index_job(index, dir / "index.bin", kKey, *progress, nullptr));
  const auto store = index->read();
  EXPECT_EQ(store->sorted_until(), store->entry_total());
  EXPECT_EQ(store->name_order(), build_name_order(*store).order);
  auto loaded = load_index_file(dir / "index.bin", nullptr);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->name_order(), store->name_order());
}

TEST(SaveJob, CurrentNameOrderIsSavedWithoutSorting) {
  IndexTempDir dir;
  SharedIndex index = shaped_index();
  // An order the job would never build: kept because it claims to be current.
  std::vector<EntryId> marker = {0};
  // Taken in a statement of its own so that the read guard is gone before write() asks for the
  // lock on the same thread.
  const std::uint64_t total = index->read()->entry_total();
  // The job judges an order by sorted_until alone. This one claims to cover all ids while listing
  // only id 0, so a rebuild would be noticed.
  index->write()->install_name_order(marker, total);
  auto progress = new_index_progress();
  ASSERT_TRUE(save_index_job(index, dir / "index.bin", kKey, *progress, nullptr));
  EXPECT_EQ(index->read()->name_order(), marker);
}

// The values follow the order of the job's steps, because the test compares them with > to work
// out which files were written.
enum class FailAt { folder, index_file, key, sources, journal };

TEST(SaveJob, AFailedStepLeavesTheLaterFilesUnwritten) {
  struct Case {
    const char* what;
    FailAt at;
  };
  const Case cases[] = {
      {"folder", FailAt::folder},   {"index.bin", FailAt::index_file}, {"index.key", FailAt::key},
      {"index.sources", FailAt::sources}, {"journal", FailAt::journal},
  };
  for (const Case& c : cases) {
    SavedIndex saved;
    // With the old key file gone, the mere existence of index.key later proves that this job wrote
    // it.
    std::filesystem::remove(saved.dir / "index.key");
    const std::string old_index = testing::read_bytes(saved.index);
    const std::string old_sources = saved.sources_bytes();
    std::string index_path = saved.index;
    switch (c.at) {
      case FailAt::folder:
        // A plain file stands where a parent folder is needed, so the folder "sub" cannot be
        // created.
        testing::write_bytes(saved.dir / "plain-file", "x");
        index_path = saved.dir / "plain-file/sub/index.bin";
        break;
      case FailAt::index_file:
        // A folder occupies the name of the temporary file, which includes the process id, so the
        // job cannot open it for writing.
        testing::make_blocking_folder(testing::replace_name(saved.index, "index.tmp" + std::to_string(getpid())));
        break;
      case FailAt::key:
        testing::make_blocking_folder(saved.dir / "index.key.pending");
        break;
      case FailAt::sources:
        testing::make_blocking_folder(saved.dir / "index.sources.pending");
        break;
      case FailAt::journal:
        break;
    }
    JournalProbe journal;
    if (c.at == FailAt::journal) journal.error = IoError::other("journal disk full");
    SharedIndex index = shaped_index();
    index->write()->insert_entry_next("new-entry", 0, false, 0, 0);
    auto progress = new_index_progress();

    auto r = save_index_job(index, index_path, kKey, *progress, journal.step);
    ASSERT_FALSE(r) << c.what;
    EXPECT_FALSE(progress->finished.load()) << c.what;
    // For FailAt::sources, the index and key flags are true and sources_written is false; for
    // FailAt::folder all three are false.
    const bool index_written = c.at > FailAt::index_file;
    const bool key_written = c.at > FailAt::key;
    const bool sources_written = c.at > FailAt::sources;
    EXPECT_EQ(testing::read_bytes(saved.index) != old_index, index_written) << c.what;
    EXPECT_EQ(testing::exists(saved.dir / "index.key"), key_written) << c.what;
    EXPECT_EQ(saved.sources_bytes() != old_sources, sources_written) << c.what;
    // The journal runs last, so it is called only when the three files were written, even if it
    // then fails itself.
    EXPECT_EQ(journal.calls, c.at == FailAt::journal ? 1 : 0) << c.what;
    if (c.at == FailAt::journal) {
      EXPECT_EQ(r.error().message(), "journal disk full");
    }
    // No temporary is left; the only ones there are the test's blocking folders.
    for (const std::string& name : saved.dir.names()) {
      if (name.find(".tmp") != std::string::npos || name.ends_with(".pending")) {
        EXPECT_TRUE(std::filesystem::is_directory(saved.dir / name)) << c.what << ": " << name;
      }
    }
  }
}

TEST(SaveJob, StopEndsTheJobBeforeAnyFile) {
  IndexTempDir dir;
  auto progress = new_index_progress();
  progress->stop.store(true);
  JournalProbe journal;
  auto r = save_index_job(shaped_index(), dir / "index.bin", kKey, *progress, journal.step);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is_cancelled());
  EXPECT_TRUE(dir.names().empty());
  EXPECT_EQ(journal.calls, 0);
}

// Pins the fault where a paused save held the read lock while it slept, so
// that every change of the index (and, behind the waiting writer, every
// search) waited for the pause to end.
TEST(SaveJob, APauseIsWaitedOutWithoutHoldingTheLock) {
  IndexTempDir dir;
  SharedIndex index = shaped_index();
  auto progress = new_index_progress();
  progress->paused->store(true);
  // std::launch::async forces a separate thread; a deferred task would not start before get() and
  // the pause would go untested.
  auto job = std::async(std::launch::async,
                        [&] { return save_index_job(index, dir / "index.bin", kKey, *progress, nullptr); });
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(job.wait_for(0ms), std::future_status::timeout) << "the job did not wait for the pause";
  {
    // try_write reports a held lock at once, where write() would block the test. The scope then
    // frees the lock so that the resumed job can take it.
    auto w = index->try_write();
    ASSERT_TRUE(w.has_value()) << "the paused save holds the index lock";
    (*w)->insert_entry_next("added-while-paused", 0, false, 0, 0);
  }
  // Checked before paused is cleared, while the job is still waiting, so the result does not
  // depend on timing after the resume.
  EXPECT_FALSE(testing::exists(dir / "index.bin"));
  progress->paused->store(false);
  ASSERT_TRUE(job.get());
  auto loaded = load_index_file(dir / "index.bin", nullptr);
  ASSERT_TRUE(loaded);
  // The entry added during the pause must be in the file, which shows that the job reads the store
  // after the wait and not before it.
  EXPECT_EQ(loaded->entry_total(), index->read()->entry_total());
}

TEST(SaveJob, EndScanOrStopEndsThePauseWait) {
  // paused stays true in both rounds, so only the flag under test can end the wait. end_scan lets
  // the save finish and write its file; stop cancels it with no index.bin.
  for (bool stop : {false, true}) {
    IndexTempDir dir;
    auto progress = new_index_progress();
    progress->paused->store(true);
    SharedIndex index = shaped_index();
    auto job = std::async(std::launch::async,
                          [&] { return save_index_job(index, dir / "index.bin", kKey, *progress, nullptr); });
    std::this_thread::sleep_for(100ms);
    (stop ? progress->stop : progress->end_scan).store(true);
    ASSERT_EQ(job.wait_for(2s), std::future_status::ready) << (stop ? "stop" : "end_scan");
    auto r = job.get();
    EXPECT_EQ(r.has_value(), !stop);
    if (stop) {
      EXPECT_TRUE(r.error().is_cancelled());
    }
    EXPECT_EQ(testing::exists(dir / "index.bin"), !stop);
  }
}

TEST(SaveJob, SharedSaveWaitsOutAPauseToo) {
  IndexTempDir dir;
  SharedIndex index = shaped_index();
  auto progress = new_index_progress();
  progress->paused->store(true);
  auto job = std::async(std::launch::async, [&] { return save_shared_index_file(index, dir / "index.bin", progress.get()); });
  std::this_thread::sleep_for(100ms);
  // The guard is a temporary that ends with this statement, so it does not hold up the save once
  // the pause is lifted.
  EXPECT_TRUE(index->try_write().has_value());
  progress->paused->store(false);
  EXPECT_TRUE(job.get());
}

}  // namespace
}  // namespace nv
