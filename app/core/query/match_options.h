#pragma once
// The four match toggles of the Search menu. They are the starting switches of
// every word of a query; modifier prefixes such as "case:" or "nopath:" change
// them word by word (query_modifiers.h).
//
// A plain value, copied into every search request.

#include <cstdint>

namespace nv {

struct MatchOptions {
  std::uint8_t case_sensitive = 0;  // Match Case
  std::uint8_t whole_word = 0;      // Match Whole Word
  std::uint8_t path = 0;            // Match Path
  std::uint8_t regex = 0;           // Enable Regex

  bool operator==(const MatchOptions&) const = default;
};

}  // namespace nv
