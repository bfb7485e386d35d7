#pragma once
// Counts and numbers as the window shows them: Western digits with "," between
// groups of three in both languages; the words around them come from the catalog.
// Pure functions, any thread.

#include <cstdint>
#include <string>

namespace nv {

// Decimal digits of `value` with "," before every group of three counted from
// the right: 999, 1,000, 18,446,744,073,709,551,615.
std::string group_thousands(std::uint64_t value);

// "1 object" for exactly 1, else "{count} objects" with the grouped count
// (0 included), translated.
std::string format_object_count(std::uint64_t count);

// "1 object selected" for exactly 1, else "{count} objects selected".
std::string format_selected_count(std::uint64_t count);

}  // namespace nv
