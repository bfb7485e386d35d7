// Pause, resume, "Stop indexing", stop and the memory limit, driven from
// other threads while a search-like reader keeps taking the read lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/index/entry_names.h"
#include "core/scan/memory_limit.h"
#include "core/scan/scan.h"
#include "core/scan/scan_fixtures.h"
#include "core/scan/scan_test_support.h"

namespace nv {
namespace {

using namespace std::chrono_literals;
using testing::make_dir;
using testing::make_file;
using testing::RecordingStorage;
using testing::ScanTempDir;
using testing::scan_job;

// 40 folders of 50 files, and one folder of 9,000 files (three merge batches).
void make_wide_tree(const ScanTempDir& tmp) {
  for (int d = 0; d < 40; ++d) {
    std::string dir = tmp / ("d" + std::to_string(d));
    make_dir(dir);
    for (int f = 0; f < 50; ++f) make_file(dir + "/f" + std::to_string(f));
  }
  make_dir(tmp / "big");
  for (int f = 0; f < 9000; ++f) make_file(tmp / ("big/" + std::to_string(f)));
}

// Takes the read lock over and over and reads a path, like a search would.
class Reader {
 public:
  explicit Reader(SharedIndex index) : index_(std::move(index)), thread_([this] { run(); }) {}
  ~Reader() { finish(); }
  std::uint64_t finish() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    return reads_;
  }

 private:
  void run() {
    while (!done_) {
      {
        auto r = index_->read();
        if (r->entry_total() > 0) (void)entry_path(*r, static_cast<EntryId>(r->entry_total() - 1));
      }
      ++reads_;
      std::this_thread::sleep_for(1ms);
    }
  }
  SharedIndex index_;
  std::atomic<bool> done_ = false;
  std::atomic<std::uint64_t> reads_ = 0;
  std::thread thread_;
};

// Whether the read lock can be had within a second (the scan holds no lock
// while it waits).
bool read_lock_free(const SharedIndex& index) {
  auto deadline = std::chrono::steady_clock::now() + 1s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto r = index->try_read()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

TEST(ScanControl, PauseResumeAndStopFromAnotherThread) {
  ScanTempDir tmp;
  make_wide_tree(tmp);
  SharedIndex index = make_shared_index();
  ScanJob job = scan_job(index, {tmp.path()});
  IndexProgress& p = *job.progress;
  std::atomic<int> listings = 0;
  std::mutex mu;
  std::condition_variable cv;
  job.lister = [&](std::string_view path, const ExclusionMatcher& m, const IndexProgress& pr) {
    if (++listings == 6) {
      p.paused->store(true);  // as if the user pressed Pause now
      cv.notify_all();
    }
    return list_folder(path, m, pr);
  };

  Reader reader(index);
  std::thread scan([&] { run_scan(job); });
  {
    std::unique_lock lk(mu);
    cv.wait(lk, [&] { return p.paused->load(); });
  }
  std::this_thread::sleep_for(150ms);  // let running work settle into the pause
  const std::uint64_t count = p.count.load();
  const int calls = listings.load();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(p.count.load(), count);  // nothing merged while paused
  EXPECT_EQ(listings.load(), calls);  // no folder started while paused
  EXPECT_TRUE(read_lock_free(index));

  p.paused->store(false);
  while (listings.load() < calls + 5) std::this_thread::sleep_for(1ms);
  p.stop = true;
  scan.join();

  EXPECT_GT(reader.finish(), 0u);
  EXPECT_TRUE(p.completed_sources.get().empty());
  auto r = index->read();
  EXPECT_LT(r->live_count(), 1 + 41 + 40 * 50 + 9000u);  // stopped before the end
  EXPECT_EQ(r->sorted_until(), r->entry_total());  // the name order is still built
  EXPECT_EQ(p.phase.load(), 2u);
}

TEST(ScanControl, StopIndexingKeepsWhatWasIndexedAndSkipsTheRest) {
  ScanTempDir tmp;
  make_wide_tree(tmp);
  make_dir(tmp / "second");
  make_file(tmp / "second/x");
  SharedIndex index = make_shared_index();
  RecordingStorage rec;
  ScanJob job = scan_job(index, {tmp.path(), tmp / "second", "sftp://h/"});
  job.storage = rec.storage();
  job.matcher.index_archives = true;
  bool archives = false, servers = false;
  job.list_archives = [&](auto&&...) { archives = true; };
  job.index_server = [&](auto&&...) { return servers = true; };
  IndexProgress& p = *job.progress;
  std::atomic<int> listings = 0;
  job.lister = [&](std::string_view path, const ExclusionMatcher& m, const IndexProgress& pr) {
    if (++listings == 10) p.end_scan = true;
    return list_folder(path, m, pr);
  };
  run_scan(job);
  EXPECT_FALSE(archives);
  EXPECT_FALSE(servers);
  EXPECT_EQ(p.problem_count.load(), 0u);  // listings under way finished normally
  EXPECT_TRUE(p.completed_sources.get().empty());
  // Saved after the interrupted target, covering nothing.
  ASSERT_EQ(rec.saves.size(), 2u);  // the first of an empty index, and after the target
  EXPECT_TRUE(rec.saves.back().empty());
  EXPECT_EQ(p.source_number.load(), 1u);  // the second root never started
  auto r = index->read();
  EXPECT_GE(r->live_count(), 10u);
  EXPECT_EQ(r->sorted_until(), r->entry_total());
}

TEST(ScanControl, MemoryLimitStopsGrowingTheIndex) {
  ScanTempDir tmp;
  make_wide_tree(tmp);
  const std::uint64_t whole_tree = 1 + 41 + 40 * 50 + 9000u;

  // No limit: no test, the whole tree.
  SharedIndex all = make_shared_index();
  ScanJob unlimited = scan_job(all, {tmp.path()});
  run_scan(unlimited);
  EXPECT_FALSE(unlimited.progress->memory_limit_reached.load());
  EXPECT_EQ(all->read()->live_count(), whole_tree);
  // The peak is the largest estimate after a merge (the name order comes later).
  const std::uint64_t peak = unlimited.progress->memory_peak.load();
  EXPECT_GT(peak, 0u);
  EXPECT_LE(peak, all->read()->index_memory_estimate());

  // A limit the walk reaches part way: its threshold (half the limit, below
  // 512 MiB) lies 40% of the way from an index of the root alone to the whole
  // tree, so the first folders fit and the rest does not.
  IndexStore root_only;
  root_only.insert_entry_next(tmp.path(), kNoEntry, true, 0, kMissingTime);
  const std::uint64_t low = root_only.index_memory_estimate() + 24;
  const std::uint64_t high = peak + 24 * whole_tree;
  const std::uint64_t threshold = low + (high - low) * 2 / 5;
  SharedIndex index = make_shared_index();
  ScanJob job = scan_job(index, {tmp.path()});
  IndexProgress& p = *job.progress;
  p.memory_limit = 2 * threshold;
  ASSERT_EQ(memory_threshold(p.memory_limit.load()), std::optional<std::uint64_t>(threshold));
  run_scan(job);
  EXPECT_TRUE(p.memory_limit_reached.load());
  EXPECT_TRUE(p.completed_sources.get().empty());
  auto r = index->read();
  EXPECT_GT(r->live_count(), 42u) << "stopped at the root's own listing";
  EXPECT_LT(r->live_count(), whole_tree);
  EXPECT_GT(r->index_memory_estimate() + 24 * r->entry_total(), threshold);
  EXPECT_EQ(r->sorted_until(), r->entry_total());
}

TEST(ScanControl, ProgressOfACompleteScan) {
  ScanTempDir tmp;
  make_wide_tree(tmp);
  SharedIndex index = make_shared_index();
  ScanJob job = scan_job(index, {tmp.path()});
  run_scan(job);
  IndexProgress& p = *job.progress;
  EXPECT_EQ(p.source_number.load(), 1u);
  EXPECT_EQ(p.source_count.load(), 1u);
  EXPECT_EQ(p.current_source.get(), tmp.path());
  EXPECT_EQ(p.root_listed.load(), 1 + 41 + 40 * 50 + 9000u);
  EXPECT_EQ(p.count.load(), 1 + 41 + 40 * 50 + 9000u);
  EXPECT_EQ(p.done.load(), 42u);  // every folder, the root included
  EXPECT_EQ(p.total.load(), 0u);  // reset before the save
  EXPECT_FALSE(p.current_folder.get().empty());
}

}  // namespace
}  // namespace nv
