#pragma once
// Parallel blocks: f(b) for every block b of [0, blocks) on the threads of the
// calling arena (thread_pool.h), one block per task, so that a block that
// checks a stop flag or a search generation makes its own check, and blocks
// of very uneven cost (files of any size, folders of any depth) keep every
// thread busy. Returns when every block has run; one block runs on the caller.
//
// What the blocks write must not overlap; that is the caller's to arrange.

#include <cstddef>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>

namespace nv {

template <class F>
void for_each_block(std::size_t blocks, const F& f) {
  if (blocks == 0) return;
  if (blocks == 1) {
    f(std::size_t{0});
    return;
  }
  tbb::parallel_for(
      tbb::blocked_range<std::size_t>(0, blocks, 1),
      [&](const tbb::blocked_range<std::size_t>& r) {
        for (std::size_t b = r.begin(); b != r.end(); ++b) f(b);
      },
      tbb::simple_partitioner());
}

}  // namespace nv
