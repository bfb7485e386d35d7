/*
 * Indexes a folder's live children by name and hands them out one at a time to listing rows. The
 * constructor fills the multimap, a successful take erases its pick, and what remains is the
 * leftovers. Liveness is checked again on later reads because entries can be removed in between.
 */
#include "core/scan/child_match.h"

#include <string>

#include "core/base/unicode.h"

namespace nv {

ChildMatcher::ChildMatcher(const IndexStore& store, EntryId folder, Key key) : store_(store), key_(key) {
  for (EntryId c = store.first_child(folder); c != kNoEntry; c = store.next_sibling(c)) {
    if (!store.record(c).live()) continue;
    by_key_.emplace(key == Key::exact ? store.name(c) : store.lower_name(c), c);
  }
}

EntryId ChildMatcher::take(std::string_view name, bool is_folder, std::string_view lower) {
  if (by_key_.empty()) return kNoEntry;
  std::string lowered;
  std::string_view key = name;
  if (key_ == Key::lower) {
    if (lower.empty() && !name.empty()) {
      lowered = to_lower(name);
      // Lower-casing can change the byte length, so the cut comes after it.
      lowered.resize(utf8_floor(lowered, kMaxNameBytes));
      lower = lowered;
    }
    key = lower;
  }
  auto [begin, end] = by_key_.equal_range(key);
  auto best = end;
  int best_score = -1;
  for (auto it = begin; it != end; ++it) {
    const EntryRecord& r = store_.record(it->second);
    if (!r.live()) continue;
    // An exact name of the wrong kind scores 2 and beats the right kind under another spelling,
    // which scores 1.
    const int score = (store_.name(it->second) == name ? 2 : 0) + (r.folder() == is_folder ? 1 : 0);
    if (score > best_score || (score == best_score && it->second < best->second)) {
      best = it;
      best_score = score;
    }
  }
  if (best == end) return kNoEntry;
  const EntryId id = best->second;
  by_key_.erase(best);
  return id;
}

void ChildMatcher::append_leftovers(std::vector<EntryId>& out) const {
  for (const auto& [key, id] : by_key_)
    if (store_.record(id).live()) out.push_back(id);
}

}  // namespace nv
