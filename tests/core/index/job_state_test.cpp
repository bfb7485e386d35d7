/*
 * Checks the records that a worker thread and its observers share: the progress flags and
 * counters, the fractions derived from them, and the index with its change counter. The pause
 * tests park real threads in pause_wait and release them by clearing paused, setting end_scan or
 * setting stop; only stop turns the wait into an error. Other tests call the publishing and peak
 * functions from several threads, to show that neither a held mutex nor a race spoils the result.
 */
#include "core/index/job_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace nv {
namespace {

using namespace std::chrono_literals;

TEST(IndexProgress, NewRecordIsCleared) {
  auto p = new_index_progress();
  EXPECT_FALSE(p->paused->load());
  EXPECT_EQ(p->count.load(), 0u);
  EXPECT_EQ(p->phase.load(), 0u);
  EXPECT_EQ(p->save_error.get(), std::nullopt);
  EXPECT_TRUE(p->completed_sources.get().empty());
  EXPECT_TRUE(p->current_folder.get().empty());
  EXPECT_FALSE(p->finished || p->stop || p->end_scan || p->memory_limit_reached || p->index_changed ||
               p->quick_stage);
  // Each record gets a flag of its own.
  auto q = new_index_progress();
  EXPECT_NE(p->paused, q->paused);
}

TEST(IndexProgress, PauseWaitPassesWhenNotPaused) {
  auto p = new_index_progress();
  EXPECT_TRUE(pause_wait(*p).has_value());
  p->end_scan = true;
  EXPECT_TRUE(pause_wait(*p).has_value());
  // end_scan is still set here, so this also shows that stop wins when both flags are set.
  p->stop = true;
  auto r = pause_wait(*p);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().is_cancelled());
}

TEST(IndexProgress, EndScanReleasesAPausedWorker) {
  auto p = new_index_progress();
  p->paused->store(true);
  // Atomic because it is read while the worker may still run; result can be a plain object, as it
  // is read only after join().
  std::atomic<bool> returned = false;
  Result<void> result;
  std::thread worker([&] {
    result = pause_wait(*p);
    returned = true;
  });
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(returned);  // still sleeping in its 40 ms steps
  p->end_scan = true;
  worker.join();
  EXPECT_TRUE(result.has_value());
}

TEST(IndexProgress, StopCancelsAPausedWorker) {
  auto p = new_index_progress();
  p->paused->store(true);
  Result<void> result;
  std::thread worker([&] { result = pause_wait(*p); });
  std::this_thread::sleep_for(60ms);
  p->stop = true;
  worker.join();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "cancelled");
}

TEST(IndexProgress, ResumeReleasesAPausedWorker) {
  auto p = new_index_progress();
  auto q = new_index_progress();
  // paused is a shared pointer to the flag, so replacing q's pointer makes a single store reach
  // both records.
  q->paused = p->paused;  // one switch pauses both jobs
  p->paused->store(true);
  Result<void> a, b;
  std::thread wa([&] { a = pause_wait(*p); });
  std::thread wb([&] { b = pause_wait(*q); });
  std::this_thread::sleep_for(60ms);
  p->paused->store(false);
  wa.join();
  wb.join();
  EXPECT_TRUE(a.has_value());
  EXPECT_TRUE(b.has_value());
}

TEST(IndexProgress, PublishingNeverWaitsForAHeldMutex) {
  auto p = new_index_progress();
  // The byte FF is not valid UTF-8 and is stored as the replacement character U+FFFD, whose
  // encoding is EF BF BD.
  EXPECT_TRUE(publish_current_folder(*p, "/home/u\xFF"));
  EXPECT_EQ(p->current_folder.get(), "/home/u\xEF\xBF\xBD");
  {
    auto held = p->current_folder.lock();
    bool published = true;
    // The attempt comes from a second thread because a thread must not try a standard mutex it
    // already holds. published starts as true, so only a refusal can make it false.
    std::thread other([&] { published = publish_current_folder(*p, "/other"); });
    other.join();
    EXPECT_FALSE(published);
  }
  EXPECT_EQ(p->current_folder.get(), "/home/u\xEF\xBF\xBD");
}

TEST(IndexProgress, MemoryPeakNeverDecreases) {
  auto p = new_index_progress();
  raise_memory_peak(*p, 100);
  raise_memory_peak(*p, 50);
  EXPECT_EQ(p->memory_peak.load(), 100u);
  std::vector<std::thread> threads;
  for (std::uint64_t t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      // Thread t offers t, 8 + t, 16 + t and so on, so together the threads offer each value from
      // 0 to 79999 once. The peak must end at 9999 * 8 + 7 = 79999, however the updates
      // interleave.
      for (std::uint64_t i = 0; i < 10000; ++i) raise_memory_peak(*p, i * 8 + t);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(p->memory_peak.load(), 9999u * 8 + 7);
}

TEST(IndexProgress, IndexingFraction) {
  auto p = new_index_progress();
  EXPECT_EQ(indexing_fraction(*p), std::nullopt);  // phase 0, root_expected 0 (new root or server)
  p->root_listed = 30;
  EXPECT_EQ(indexing_fraction(*p), std::nullopt);
  p->root_expected = 60;
  EXPECT_DOUBLE_EQ(*indexing_fraction(*p), 0.5);
  // 90 listed of 60 expected would give 1.5; the result is capped at one minus the float epsilon
  // instead.
  p->root_listed = 90;
  EXPECT_FLOAT_EQ(static_cast<float>(*indexing_fraction(*p)), 0.99999988f);
  // The float comparison above tolerates four units in the last place and 1.0 is only two away, so
  // this strict check is the one that rules out 1.0.
  EXPECT_LT(*indexing_fraction(*p), 1.0);
  // Phase 3 measures done against total and ignores the root counters, so with total still 0 there
  // is no fraction.
  p->phase = 3;
  EXPECT_EQ(indexing_fraction(*p), std::nullopt);
  p->total = 200;
  p->done = 50;
  EXPECT_DOUBLE_EQ(*indexing_fraction(*p), 0.25);
  p->phase = 2;
  EXPECT_EQ(indexing_fraction(*p), std::nullopt);
  // finished gives 1.0 in any case here, even though phase 2 has no fraction of its own.
  p->finished = true;
  EXPECT_DOUBLE_EQ(*indexing_fraction(*p), 1.0);
}

TEST(IndexProgress, TransferBarShowsAtOneOnlyWhenFinished) {
  auto p = new_index_progress();
  EXPECT_EQ(transfer_fraction(*p), std::nullopt);
  EXPECT_FALSE(transfer_bar_visible(*p));
  p->total = 1000;
  p->done = 500;
  EXPECT_DOUBLE_EQ(*transfer_fraction(*p), 0.5);
  EXPECT_TRUE(transfer_bar_visible(*p));
  // All the work is done but finished is not set, so the bar hides until the flag confirms the
  // end.
  p->done = 1000;
  EXPECT_FALSE(transfer_bar_visible(*p));
  p->finished = true;
  EXPECT_TRUE(transfer_bar_visible(*p));
}

TEST(IndexWorkerShared, NewRecordAndChanges) {
  SharedIndex index = make_shared_index();
  auto shared = new_index_worker_shared(index, nullptr, {"/data/idx"});
  ASSERT_TRUE(shared->progress);
  EXPECT_EQ(shared->index.get(), index);
  EXPECT_EQ(shared->own_data_folders.get(), std::vector<std::string>{"/data/idx"});
  EXPECT_EQ(shared->change_generation.load(), 0u);
  EXPECT_FALSE(shared->dirty || shared->hold_live_changes || shared->watch_lost);
  note_index_change(*shared);
  note_index_change(*shared);
  EXPECT_TRUE(shared->dirty);
  EXPECT_EQ(shared->change_generation.load(), 2u);
  EXPECT_TRUE(shared->update_lock.try_lock());
  shared->update_lock.unlock();
}

TEST(SharedIndex, WritersAndReadersShareOneStore) {
  SharedIndex index = make_shared_index();
  {
    // The inner scope releases the write guard; read() below would otherwise wait for a lock this
    // same thread holds.
    auto w = index->write();
    w->insert_entry_next("/", kNoEntry, true, 0, kMissingTime);
  }
  auto r = index->read();
  EXPECT_EQ(r->entry_total(), 1u);
}

}  // namespace
}  // namespace nv
