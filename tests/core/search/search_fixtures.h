#pragma once
// Index fixtures and brute-force references for the search worker's tests.
//
// The random index mixes what makes orders and grouping hard: names that differ
// only in case, equal names in different folders, names with and without
// extensions (".bashrc", "x.", "a.tar.gz"), non-ASCII names, spaces that sort
// before "/", equal sizes and times, missing times, folders named like files,
// removed entries (in the name order and in the tail, descendants included),
// filler holes, and an unordered tail of entries added after the name order.
//
// The references match every entry one by one and sort with std::stable_sort.

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "core/index/entry_names.h"
#include "core/index/index_store.h"
#include "core/index/name_order.h"
#include "core/query/query_compile.h"
#include "core/query/query_match.h"
#include "core/search/result_orders.h"

namespace nv::test {

inline std::string random_entry_name(std::mt19937_64& rng, bool folder) {
  static const char* const stems[] = {"a",      "A",      "ab",    "Ab",       "report", "Report", "REPORT",
                                      "notes",  "b c",    "b",     "caf\xC3\xA9", "\xC3\x89mile", "z",
                                      "x y",    "readme", "README", "Readme",  "\xD9\x85\xD8\xAF\xD8\xB1"};
  static const char* const exts[] = {"", "", ".txt", ".TXT", ".pdf", ".", ".tar.gz", ".c"};
  std::string name;
  if (rng() % 15 == 0) name = ".";
  name += stems[rng() % std::size(stems)];
  if (rng() % 4 == 0) name += std::to_string(rng() % 3);
  if (!folder || rng() % 5 == 0) name += exts[rng() % std::size(exts)];
  return name;
}

// `ordered` entries, then the name order, then `tail` more; about one entry in
// `remove_one_in` is removed (files and folders with what they hold, before
// and after the order was built), and a few filler holes are left. With
// remove_one_in 0 nothing is removed and there are no holes.
inline IndexStore make_random_index(std::uint64_t seed, std::size_t ordered, std::size_t tail,
                                    std::size_t remove_one_in = 25, bool build_order = true) {
  std::mt19937_64 rng(seed);
  IndexStore s;
  std::vector<EntryId> folders;
  for (const char* root : {"/r", "/r b", "/q"})
    folders.push_back(s.insert_entry_next(root, kNoEntry, true, 0, 50));
  const std::int64_t times[] = {kMissingTime, 100, 200, 200, 300, 300, -5};
  const std::uint64_t sizes[] = {0, 1, 10, 10, 20, 20, 1000, 7};
  auto add_some = [&](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const bool folder = rng() % 6 == 0;
      const EntryId parent = folders[rng() % folders.size()];
      if (!folder && remove_one_in != 0 && rng() % 50 == 0) {
        // A filler hole: the next id is skipped and stays removed.
        s.insert_entry(static_cast<EntryId>(s.entry_total() + 1), random_entry_name(rng, false), parent, false,
                       sizes[rng() % std::size(sizes)], times[rng() % std::size(times)],
                       /*ascii_fast_path=*/false);
        continue;
      }
      const EntryId id = s.insert_entry_next(random_entry_name(rng, folder), parent, folder,
                                             folder ? 0 : sizes[rng() % std::size(sizes)],
                                             times[rng() % std::size(times)]);
      if (folder) folders.push_back(id);
    }
  };
  auto remove_some = [&]() {
    std::vector<EntryId> victims;
    for (EntryId id = 3; id < s.entry_total(); ++id)
      if (rng() % remove_one_in == 0) victims.push_back(id);
    s.remove_entries(victims);
  };
  add_some(ordered);
  if (build_order) refresh_name_order(s);
  if (remove_one_in != 0) remove_some();
  add_some(tail);
  if (remove_one_in != 0 && tail != 0) {
    std::vector<EntryId> victims;
    for (EntryId id = static_cast<EntryId>(s.sorted_until()); id < s.entry_total(); ++id)
      if (rng() % remove_one_in == 0) victims.push_back(id);
    s.remove_entries(victims);
  }
  return s;
}

struct QueryParams {
  QueryParams(std::string text = {}, std::uint64_t filter = 0, MatchOptions options = {}, bool fold = false)
      : text(std::move(text)), filter(filter), options(options), fold(fold) {}
  std::string text;
  std::uint64_t filter = 0;
  MatchOptions options;
  bool fold = false;
};

// Every live entry that matches, sorted by name with std::stable_sort.
inline std::vector<EntryId> reference_matches(const IndexStore& s, const QueryParams& q) {
  const QueryNode node = compile_query(q.text, q.filter, q.options, q.fold);
  const bool empty = node.kind() == QueryNodeKind::EmptyQuery;
  std::vector<EntryId> out;
  for (EntryId id = 0; id < s.entry_total(); ++id)
    if (s.record(id).live() && (empty || match_query_node(node, s, id))) out.push_back(id);
  std::stable_sort(out.begin(), out.end(), [&](EntryId a, EntryId b) { return compare_by_name(s, a, b) < 0; });
  return out;
}

struct ReferenceGroups {
  std::vector<EntryId> list;                            // name order
  std::map<EntryId, std::vector<EntryId>> groups;       // representative -> members in group order
  std::uint64_t hidden = 0;
};

// Groups by the definition: files with the same stored name and the same size;
// members in group order, the first one represents the group.
inline ReferenceGroups reference_groups(const IndexStore& s, const std::vector<EntryId>& matches) {
  std::map<std::pair<std::string, std::uint64_t>, std::vector<EntryId>> by_key;
  ReferenceGroups g;
  for (EntryId id : matches) {
    if (s.record(id).folder()) {
      g.list.push_back(id);
    } else {
      by_key[{std::string(s.name(id)), std::uint64_t{s.record(id).size}}].push_back(id);
    }
  }
  for (auto& [key, members] : by_key) {
    std::sort(members.begin(), members.end(), [&](EntryId a, EntryId b) { return compare_by_group(s, a, b) < 0; });
    g.list.push_back(members.front());
    if (members.size() > 1) {
      g.hidden += members.size() - 1;
      g.groups[members.front()] = members;
    }
  }
  std::stable_sort(g.list.begin(), g.list.end(), [&](EntryId a, EntryId b) { return compare_by_name(s, a, b) < 0; });
  return g;
}

// Orders a name-ordered list by a key with std::stable_sort (Path from parent
// paths built directly), reversed for descending.
inline std::vector<EntryId> reference_order(const IndexStore& s, std::vector<EntryId> list, SortKey key,
                                            bool ascending) {
  std::unordered_map<EntryId, std::string> parent_path;
  if (key == SortKey::path)
    for (EntryId id : list) parent_path.emplace(id, entry_lower_parent_path(s, id));
  auto cmp = [&](EntryId a, EntryId b) -> int {
    switch (key) {
      case SortKey::name:
        return compare_by_name(s, a, b);
      case SortKey::path:
        if (int c = parent_path[a].compare(parent_path[b])) return c;
        return compare_by_name(s, a, b);
      case SortKey::size:
        return compare_by_size(s, a, b);
      case SortKey::extension:
        return compare_by_extension(s, a, b);
      case SortKey::date_modified:
        return compare_by_date(s, a, b);
    }
    return 0;
  };
  std::stable_sort(list.begin(), list.end(), [&](EntryId a, EntryId b) { return cmp(a, b) < 0; });
  if (!ascending) std::reverse(list.begin(), list.end());
  return list;
}

}  // namespace nv::test
