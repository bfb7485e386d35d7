#pragma once
// The results table: four columns (Name, Path, Size, Date Modified) with a
// sortable header, over the rows of the current result, however many
// millions there are.
//
// Only the visible rows are drawn: for them alone records are built (under a
// read lock the table only tries to take), texts laid out and pointer input
// read; rows above and below cost nothing. The table draws its rows, header,
// column borders and scrollbars itself rather than through the toolkit's
// table, whose 32-bit float positions cannot place row 10,000,000
// (table_scroll.h).
//
// A frame: ResultsTableView::draw takes the application object's fields
// (ResultsTableInput), draws, replaces `row_cache` with the records of the
// rows it drew, and hands back what the pointer asked for
// (ResultsTableOutput), which the caller carries out afterwards. When a
// writer holds the index, rows are drawn from the previous frame's records
// and another frame is asked for in 32 ms.
//
// The view keeps, from frame to frame: the scroll position, the column widths
// of each reading direction, the pointer's press memory, the drags of column
// borders and scrollbars, and the laid-out texts of the rows it drew.
//
// Thread safety: GUI thread, inside a frame of the main window's context.

#include <chrono>
#include <memory>

#include "ui/table/table_columns.h"
#include "ui/table/table_frame.h"
#include "ui/table/table_scroll.h"

namespace nv {

inline constexpr float kTableHeaderHeight = 22.0f;

// Where the last frame put things, in screen pixels (tests and benchmarks
// find rows by it).
struct TableGeometry {
  Point2 header_min, header_max;
  Point2 body_min, body_max;      // the rows' area, scrollbars excluded
  float table_left = 0;           // screen x of the table's left edge (after horizontal scrolling)
  ColumnsLayout columns;
  VisibleRows rows;
  std::size_t texts_laid_out = 0;  // cell texts laid out in that frame
};

class ResultsTableView {
 public:
  ResultsTableView();
  ~ResultsTableView();
  ResultsTableView(ResultsTableView&&) noexcept;
  ResultsTableView& operator=(ResultsTableView&&) noexcept;

  // Draws the table over the current window's available region and reads
  // the pointer. Moves records out of `in.row_cache` and replaces it with the
  // rows drawn now.
  ResultsTableOutput draw(const ResultsTableInput& in);

  TableScroll scroll() const;
  void set_scroll(TableScroll scroll);
  const TableGeometry& geometry() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// In place of the table while a content search has not answered: a spinner
// and "Searching contents…" in the reading direction. Gives the delay of the
// next frame (100 ms).
std::chrono::milliseconds draw_searching_contents_row();

}  // namespace nv
