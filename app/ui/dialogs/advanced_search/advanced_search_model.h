#pragma once
// The Advanced Search window's state: open flag and tab (0 Build a search,
// 1 Guide and examples, the Search Guide). Today it is the least the frame
// update and the --show values need; the window's own code replaces it with
// its full model.
//
// Plain data; GUI thread.

#include <cstdint>

namespace nv {

struct AdvancedSearchState {
  bool open = false;
  std::uint8_t tab = 0;
  std::int64_t today = 0;  // local midnight of the day the state was made, Unix seconds
};

}  // namespace nv
