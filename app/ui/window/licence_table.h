#pragma once
// The table of open-source components the "Open-source licences" window
// lists, and the walk over its lines.
//
// The table is a Markdown document built into the program when it is built
// (cmake/licence_table.cmake from licence_components.tsv): a title, a short
// introduction and a table in pipe syntax whose lines begin with "| " — a
// header row, the separator row, then one line per component: its name, the
// version of the Debian package the build used, and its SPDX licence
// expression. Lines end with a line feed, or a carriage return and a line feed.
//
// Thread safety: pure functions over texts that live as long as the process
// (or the caller's text).

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace nv {

// The built-in table.
std::string_view licence_table_text();

// Walks the lines of a text that begin with "| "; other lines pass unnoticed.
class TableLineWalk {
 public:
  explicit TableLineWalk(std::string_view text) : rest_(text) {}

  // The next table line (without its line end), or none at the end.
  std::optional<std::string_view> next_table_line();
  // Skips the next `n` table lines.
  void skip_table_lines(std::size_t n);

 private:
  std::string_view rest_;
};

// The cells of one table line: the vertical bars at both ends (and white space
// after the last one) dropped, the rest split at each bar, each piece trimmed
// of white space. "| Dear ImGui | 1.86 | MIT |" gives "Dear ImGui", "1.86", "MIT".
std::vector<std::string_view> table_line_cells(std::string_view line);

}  // namespace nv
