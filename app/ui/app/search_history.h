#pragma once
// The search history as the application object holds it: recent searches,
// newest first, with the filter and match flags they ran with. Reading and
// writing history.txt come with the search row; until then the history lives
// in memory.
//
// Plain data; GUI thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nv {

// Flags in the order case, regex, whole word, path (MatchOptions keeps another
// order; copies between the two go field by field).
struct HistoryEntry {
  std::string query;
  std::uint64_t filter = 0;
  std::uint8_t case_sensitive = 0;
  std::uint8_t regex = 0;
  std::uint8_t whole_word = 0;
  std::uint8_t path = 0;
  bool operator==(const HistoryEntry&) const = default;
};

inline constexpr std::uint64_t kHistoryLimitMax = 200;

struct SearchHistory {
  std::vector<HistoryEntry> entries;     // newest first
  std::optional<std::string> file_path;  // none: memory only (demo runs)
  std::uint64_t limit = 50;
  bool keep = true;
  bool writable = true;
  bool loaded = false;
};

}  // namespace nv
