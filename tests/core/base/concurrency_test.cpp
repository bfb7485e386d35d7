#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "core/base/channel.h"
#include "core/base/rw_lock.h"
#include "core/base/thread_pool.h"

namespace nv {
namespace {

using namespace std::chrono_literals;

TEST(RwLocked, TryReadFailsWhileAWriterWaits) {
  RwLocked<int> shared(1);
  auto reader = shared.read();
  std::atomic<bool> wrote = false;
  std::thread writer([&] {
    auto w = shared.write();
    *w = 2;
    wrote = true;
  });
  // Give the writer time to queue behind the reader.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(shared.try_read().has_value());
  EXPECT_FALSE(wrote);
  { auto moved = std::move(reader); }
  writer.join();
  auto r = shared.try_read();
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(**r, 2);
}

TEST(Channel, DeliversInOrderAndDrainsAfterClose) {
  Channel<int> ch;
  std::thread a([&] {
    for (int i = 0; i < 1000; ++i) ch.send(i);
  });
  a.join();
  ch.close();
  EXPECT_FALSE(ch.send(5000));
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(ch.recv(), i);
  EXPECT_EQ(ch.recv(), std::nullopt);
  EXPECT_EQ(ch.recv_for(10ms), std::nullopt);
}

TEST(Channel, RecvForTimesOut) {
  Channel<std::string> ch;
  EXPECT_EQ(ch.recv_for(20ms), std::nullopt);
  ch.send("x");
  EXPECT_EQ(ch.drain(), std::vector<std::string>{"x"});
}

TEST(NamedPool, WorkersCarryTheRoleName) {
  NamedPool pool("scan", 4);
  // An enqueued task runs on one of the arena's workers, never on this thread,
  // so the name it sees is a worker's name whatever the machine's load.
  std::promise<std::string> seen;
  pool.arena().enqueue([&] {
    char buf[16] = {};
    pthread_getname_np(pthread_self(), buf, sizeof buf);
    seen.set_value(buf);
  });
  std::string name = seen.get_future().get();
  EXPECT_EQ(name.rfind("scan-", 0), 0u) << name;
}

TEST(PoolSizes, FollowTheProcessorCount) {
  EXPECT_EQ(scan_pool_threads(0), 4u);
  EXPECT_EQ(scan_pool_threads(16), 8u);
  EXPECT_EQ(search_pool_threads(0), 2u);
  EXPECT_EQ(search_pool_threads(4), 3u);
  EXPECT_EQ(search_pool_threads(16), 8u);
  EXPECT_EQ(check_pool_threads(0), 4u);
  EXPECT_EQ(archive_pool_threads(16), 4u);
  EXPECT_EQ(archive_pool_threads(0), 2u);
}

TEST(PoolSizes, NeverAskForMoreThreadsThanProcessors) {
  // One allowed processor (taskset -c 0) once gave the scan and check pools
  // two threads; oneTBB then warned on standard error.
  for (unsigned p = 1; p <= 16; ++p) {
    EXPECT_LE(scan_pool_threads(p), p);
    EXPECT_LE(search_pool_threads(p), p);
    EXPECT_LE(check_pool_threads(p), p);
    EXPECT_LE(archive_pool_threads(p), p);
  }
}

// Runs `f` on a thread of its own narrowed to one processor (the mask is the
// calling thread's, so the other threads keep theirs); false when the mask
// cannot be set.
template <class F>
bool on_one_processor(F&& f) {
  bool narrowed_ok = false;
  std::thread narrowed([&] {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    if (sched_getaffinity(0, sizeof mine, &mine) != 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &mine)) {
        CPU_SET(cpu, &one);
        break;
      }
    if (sched_setaffinity(0, sizeof one, &one) != 0) return;
    narrowed_ok = true;
    f();
  });
  narrowed.join();
  return narrowed_ok;
}

TEST(NamedPool, AskedThreadsAreCutToTheAffinityMask) {
  // Every pool, also one sized by a caller's own count (--bench-threads).
  unsigned got = 0;
  ASSERT_TRUE(on_one_processor([&] {
    NamedPool pool("scan", 8);
    got = pool.threads();
    EXPECT_EQ(pool.execute([] { return 7; }), 7);
  }));
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(NamedPool("scan", 0).threads(), 1u);
}

TEST(PoolSizes, ProcessorCountIsWhatTheAffinityMaskAllows) {
  // Under taskset or a container's CPU set the process may run on fewer
  // processors than the machine has; pools sized by the machine would then
  // ask for threads that never run. The mask is the calling thread's, so a
  // thread of its own narrows it without touching the others.
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  if (online < 2) GTEST_SKIP() << "needs a machine with two processors";
  unsigned seen = 0;
  ASSERT_TRUE(on_one_processor([&] { seen = processor_count(); }));
  EXPECT_EQ(seen, 1u);
  EXPECT_GE(processor_count(), 1u);
}

}  // namespace
}  // namespace nv
