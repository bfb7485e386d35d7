/*
 * Checks a slot for at most one job: put replaces what is there, and take hands the job to the
 * caller, who runs it, and leaves the slot empty.
 */
#include "ui/shell/exit_job_slot.h"

#include <memory>

#include <gtest/gtest.h>

namespace nv {
namespace {

TEST(ExitJobSlot, StartsEmptyAndTakingEmptiesIt) {
  ExitJobSlot slot;
  EXPECT_FALSE(slot.take());
  int runs = 0;
  slot.put([&] { ++runs; });
  auto job = slot.take();
  ASSERT_TRUE(job);
  EXPECT_FALSE(slot.take());
  (*job)();
  EXPECT_EQ(runs, 1);
}

TEST(ExitJobSlot, PuttingDropsTheOldJobWithoutRunningIt) {
  ExitJobSlot slot;
  int first_runs = 0, second_runs = 0;
  auto witness = std::make_shared<int>(0);
  std::weak_ptr<int> watch = witness;
  // The closure becomes the only owner of the witness, so the weak pointer expires exactly when
  // the slot destroys the job.
  slot.put([&first_runs, witness = std::move(witness)] { ++first_runs; });
  slot.put([&] { ++second_runs; });
  EXPECT_TRUE(watch.expired()) << "the replaced job was kept";
  auto job = slot.take();
  ASSERT_TRUE(job);
  (*job)();
  EXPECT_EQ(first_runs, 0);
  EXPECT_EQ(second_runs, 1);
}

TEST(ExitJobSlot, HoldsMoveOnlyJobs) {
  ExitJobSlot slot;
  auto owned = std::make_unique<int>(7);
  int seen = 0;
  // The unique_ptr capture makes this closure impossible to copy.
  slot.put([&seen, owned = std::move(owned)] { seen = *owned; });
  (*slot.take())();
  EXPECT_EQ(seen, 7);
}

}  // namespace
}  // namespace nv
