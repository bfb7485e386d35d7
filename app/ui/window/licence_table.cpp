/*
 * Cuts table text into lines and cells as views, without copying, so the text must outlive every
 * view handed out.
 */
#include "ui/window/licence_table.h"

#include "core/base/text.h"

namespace nv {

std::optional<std::string_view> TableLineWalk::next_table_line() {
  while (!rest_.empty()) {
    const std::size_t end = rest_.find('\n');
    // Without a line feed, end is npos and substr takes the whole rest, so an unterminated last
    // line still counts.
    std::string_view line = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with("| ")) return line;
  }
  return std::nullopt;
}

void TableLineWalk::skip_table_lines(std::size_t n) {
  // The count is tested first, so line n + 1 stays unread.
  for (std::size_t i = 0; i < n && next_table_line(); ++i) {
  }
}

std::vector<std::string_view> table_line_cells(std::string_view line) {
  line = trim_white_space(line);
  while (!line.empty() && line.front() == '|') line.remove_prefix(1);
  while (!line.empty() && line.back() == '|') line.remove_suffix(1);
  std::vector<std::string_view> cells;
  for (;;) {
    const std::size_t bar = line.find('|');
    cells.push_back(trim_white_space(line.substr(0, bar)));
    if (bar == std::string_view::npos) break;
    line.remove_prefix(bar + 1);
  }
  return cells;
}

}  // namespace nv
