/*
 * Checks how wrap_runs divides measured runs into rows, using made-up widths instead of text or a
 * font. Four helpers build the runs, and each expected row is a half-open pair of run indices, so
 * {0, 2} holds runs 0 and 1.
 */
#include "ui/text/bidi_wrap.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

using Rows = std::vector<std::pair<size_t, size_t>>;

WrapRun word(float w) { return {w, false, false}; }
WrapRun brk(float w = 4) { return {w, true, true}; }
// A blank that offers no break. In "inner spaces bind" the last three runs move down together and
// stay on one row, though 20 + 4 + 20 = 44 exceeds 40.
WrapRun inner_space(float w = 4) { return {w, true, false}; }
// Unlike word() runs, these may be parted from each other: 5 + 5 + 10 fills a row of 20, and the
// other two letters go below.
WrapRun letter(float w = 10) { return {w, false, false, true}; }  // of a word cut between letters

TEST(WrapRuns, Cases) {
  struct Case {
    const char* name;
    std::vector<WrapRun> runs;
    float width;
    Rows want;
  } cases[] = {
      {"no runs", {}, 100, {{0, 0}}},
      {"fits", {word(10), brk(), word(10)}, 100, {{0, 3}}},
      {"no wrap", {word(100), brk(), word(100)}, std::numeric_limits<float>::infinity(), {{0, 3}}},
      {"breaks after the space", {word(30), brk(), word(30)}, 40, {{0, 2}, {2, 3}}},
      {"exact fit stays", {word(30), brk(4), word(6)}, 40, {{0, 3}}},
      {"wide word alone", {word(100), brk(), word(10)}, 40, {{0, 2}, {2, 3}}},
      {"wide word after", {word(10), brk(), word(100), brk(), word(10)}, 40, {{0, 2}, {2, 4}, {4, 5}}},
      {"leading blanks stay", {brk(), brk(), word(100)}, 10, {{0, 3}}},
      {"inner spaces bind", {word(10), brk(), word(20), inner_space(), word(20)}, 40, {{0, 2}, {2, 5}}},
      {"word of several runs", {word(10), brk(), word(10), word(10), word(10)}, 30, {{0, 2}, {2, 5}}},
      {"trailing blanks end the row", {word(30), brk(), brk()}, 30, {{0, 3}}},
      {"cut word fills rows", {letter(), letter(), letter(), letter(), letter()}, 20, {{0, 2}, {2, 4}, {4, 5}}},
      {"cut word after a word", {word(15), brk(5), letter(), letter(), letter()}, 25, {{0, 2}, {2, 4}, {4, 5}}},
      {"cut word fills the row it starts on", {word(5), brk(5), letter(), letter(), letter()}, 20, {{0, 3}, {3, 5}}},
  };
  for (const auto& c : cases) EXPECT_EQ(wrap_runs(c.runs, c.width), c.want) << c.name;
}

}  // namespace
}  // namespace nv
