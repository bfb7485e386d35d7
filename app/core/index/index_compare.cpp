/*
 * Reduces an index to forms that do not depend on entry ids, so that two indexes can be compared.
 * The full form is a sorted list of records with their paths spelled out; the compact form keys
 * live entries by a hash of their lower-cased path, and path_hash_missing() tests an entry against
 * a set of such hashes. Suffix counting gives a further figure over the same kind of id range.
 */
#include "core/index/index_compare.h"

#include <algorithm>
#include <tuple>

#include "core/base/unicode.h"
#include "core/index/entry_names.h"
#include "core/index/path_hash.h"

namespace nv {

std::vector<CompareRecord> index_records_for_compare(const IndexStore& s) {
  std::vector<CompareRecord> out;
  out.reserve(s.entry_total());
  for (std::uint64_t i = 0; i < s.entry_total(); ++i) {
    const auto id = static_cast<EntryId>(i);
    const EntryRecord& r = s.record(id);
    CompareRecord c;
    c.path = entry_path(s, id);
    if (r.parent != kNoEntry) c.parent_path = entry_path(s, r.parent);
    c.size = r.size;
    c.mtime = r.mtime;
    c.is_folder = r.folder();
    c.lower_name = std::string(s.lower_name(id));
    out.push_back(std::move(c));
  }
  std::stable_sort(out.begin(), out.end(), [](const CompareRecord& a, const CompareRecord& b) {
    // All six fields take part, so records that tie are equal, and two indexes with the same
    // records give equal lists whatever their id order.
    return std::tie(a.path, a.is_folder, a.size, a.mtime, a.parent_path, a.lower_name) <
           std::tie(b.path, b.is_folder, b.size, b.mtime, b.parent_path, b.lower_name);
  });
  return out;
}

std::unordered_map<std::uint64_t, PathHashValue> live_path_hash_map(const IndexStore& s, EntryId begin,
                                                                    EntryId end) {
  std::unordered_map<std::uint64_t, PathHashValue> map;
  // `end` may lie past the last entry, so kNoEntry works as "up to the end".
  const std::uint64_t stop = std::min<std::uint64_t>(end, s.entry_total());
  for (std::uint64_t i = begin; i < stop; ++i) {
    const auto id = static_cast<EntryId>(i);
    const EntryRecord& r = s.record(id);
    if (!r.live()) continue;
    // Live paths that differ only in case, such as "/A" and "/a", share a key, and the larger id's
    // values stay.
    map.insert_or_assign(lower_path_hash(entry_lower_path(s, id)), PathHashValue{r.size, r.folder(), r.mtime});
  }
  return map;
}

bool path_hash_missing(const IndexStore& s, EntryId id, const std::unordered_set<std::uint64_t>& hashes) {
  if (!s.record(id).live()) return false;
  // An empty set cannot hold the hash, so building the path is skipped.
  if (hashes.empty()) return true;
  return !hashes.contains(lower_path_hash(entry_lower_path(s, id)));
}

std::uint64_t count_names_with_suffix(const IndexStore& s, EntryId begin, EntryId end, std::string_view suffix) {
  std::uint64_t count = 0;
  const std::uint64_t stop = std::min<std::uint64_t>(end, s.entry_total());
  for (std::uint64_t i = begin; i < stop; ++i) {
    const auto id = static_cast<EntryId>(i);
    if (!s.record(id).live()) continue;
    // Only the name is lower-cased, so `suffix` must already be: ".TXT" would match nothing.
    if (to_lower(s.name(id)).ends_with(suffix)) ++count;
  }
  return count;
}

}  // namespace nv
