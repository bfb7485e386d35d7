/*
 * Packs runs greedily into rows in one pass, taking a stretch of break spaces and then the word
 * after it on each turn.
 */
#include "ui/text/bidi_wrap.h"

namespace nv {

std::vector<std::pair<size_t, size_t>> wrap_runs(std::span<const WrapRun> runs, float wrap_width) {
  std::vector<std::pair<size_t, size_t>> rows;
  const size_t n = runs.size();
  size_t row_start = 0;
  float row_width = 0;
  bool row_has_content = false;  // a run that is not whitespace
  size_t pos = 0;
  while (true) {
    while (pos < n && runs[pos].break_space) row_width += runs[pos++].width;
    if (pos >= n) break;
    size_t word_end = pos;
    float word_width = 0;
    bool word_has_content = false;
    for (; word_end < n && !runs[word_end].break_space && !(word_end > pos && runs[word_end].break_before);
         ++word_end) {
      word_width += runs[word_end].width;
      word_has_content = word_has_content || !runs[word_end].whitespace;
    }
    // The row closes before the word, so its trailing spaces stay with it: runs of 40, 5 (break
    // space) and 40 at width 60 reach 45, then 85, giving rows [0, 2) and [2, 3).
    if (wrap_width < row_width + word_width && row_has_content) {
      rows.emplace_back(row_start, pos);
      row_start = pos;
      row_width = 0;
      row_has_content = false;
    }
    row_width += word_width;
    row_has_content = row_has_content || word_has_content;
    pos = word_end;
  }
  rows.emplace_back(row_start, n);
  return rows;
}

}  // namespace nv
