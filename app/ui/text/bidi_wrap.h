#pragma once
// Greedy word wrap over the runs of one line.
//
// A break space is a whitespace run at the parity of the line's base level;
// whitespace inside a phrase of the other direction has the other parity and
// belongs to the word around it, so such a phrase is never broken. Break
// spaces stay at the end of the row they close, a row is never closed before
// it holds something that is not whitespace, and a word wider than the wrap
// width keeps a row of its own unless its runs allow breaks inside it
// (`break_before`).
//
// Thread safety: pure function, callable from any thread.

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace nv {

struct WrapRun {
  float width = 0;
  bool whitespace = false;
  bool break_space = false;  // whitespace at the base level's parity
  bool break_before = false; // a row may start here though no space precedes
                             // (inside a word too wide for any row)
};

// Rows as half-open ranges of run indices, top to bottom. No runs gives one
// empty row. `wrap_width` may be infinity (no wrapping).
std::vector<std::pair<size_t, size_t>> wrap_runs(std::span<const WrapRun> runs, float wrap_width);

}  // namespace nv
