#pragma once
// Result orders: the keys a result list can be sorted by, and the comparisons
// that give each key its meaning.
//
// Every comparison is a pure three-way function of two entry ids and the
// IndexStore: negative when a comes first, 0 when they tie, positive when b
// comes first. A sort that only asks "less" tests for a negative answer, so the
// two forms always agree. Comparisons read names where they lie in the name
// pools and allocate nothing.
//
// Texts compare by their unsigned bytes, the shorter first when one is a prefix
// of the other; never by locale, never normalised. So "README" < "Readme" and
// every non-ASCII name comes after every ASCII one.
//
// Ties: only size and date can tie two different entries (all folders tie by
// size, equal sizes and equal times tie). Those orders are always carried by a
// stable sort over a name-ordered list, so ties come out in name order. The
// other orders end with the name order and the id and are total.
//
// Descending is never a reversed comparison: the worker reverses the finished
// ascending list, ties included.
//
// Threads: called from every thread of the search pool at once. REQUIRES: the
// caller holds the SharedIndex read lock from before the first comparison until
// the sort returns; a and b are ids below the entry total.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/index/entry_names.h"
#include "core/index/index_store.h"
#include "core/index/name_order.h"
#include "core/search/parent_path_table.h"

namespace nv {

// One byte; the values are what settings and requests carry.
enum class SortKey : std::uint8_t {
  name = 0,
  path = 1,
  size = 2,
  extension = 3,
  date_modified = 4,
};

inline constexpr SortKey kSortKeys[] = {SortKey::name, SortKey::path, SortKey::size, SortKey::extension,
                                        SortKey::date_modified};

// The key of a stored byte; nullopt for a value outside 0..4.
std::optional<SortKey> sort_key_from_byte(std::uint8_t value);

// The column label shown to the user (a catalog key): "Name", "Path", "Size",
// "Extension", "Date Modified".
std::string_view sort_key_label(SortKey key);

// Whether two different entries can compare equal under the key (size, date).
constexpr bool sort_key_can_tie(SortKey key) { return key == SortKey::size || key == SortKey::date_modified; }

// ---- The comparisons --------------------------------------------------------

namespace order_detail {
inline int three_way_id(EntryId a, EntryId b) { return a < b ? -1 : (a > b ? 1 : 0); }
inline int three_way_i64(std::int64_t a, std::int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Cache hints for the sorter: a comparison of ids spread over a large index
// mostly waits for memory, so the sorter asks for the record of an id a few
// steps ahead (far) and, once that has arrived, for the name bytes it points
// to (near). Hints only; they change no result.
inline void prefetch_record(const IndexStore& s, EntryId id) { __builtin_prefetch(&s.record(id)); }
inline void prefetch_lower_name(const IndexStore& s, EntryId id) {
  const EntryRecord& r = s.record(id);
  const std::uint32_t pool = r.lower_ref >> kStringRefOffsetBits;
  if (pool < s.pools().pool_count())
    __builtin_prefetch(s.pools().pool_bytes(pool).data() + (r.lower_ref & kStringRefOffsetMask));
}
}  // namespace order_detail

// Name: lower-cased names, then names as stored, then the smaller id. Total; the
// NameOrder holds the same order.
inline int compare_by_name(const IndexStore& s, EntryId a, EntryId b) {
  if (int c = compare_name_bytes(s.lower_name(a), s.lower_name(b))) return c;
  if (int c = compare_name_bytes(s.name(a), s.name(b))) return c;
  return order_detail::three_way_id(a, b);
}

// Size: folders before files, all folders equal; files by size, smaller first.
inline int compare_by_size(const IndexStore& s, EntryId a, EntryId b) {
  const EntryRecord& ra = s.record(a);
  const EntryRecord& rb = s.record(b);
  const bool fa = ra.is_folder != 0;
  const bool fb = rb.is_folder != 0;
  if (fa != fb) return fa ? -1 : 1;
  if (fa) return 0;
  const std::uint64_t sa = ra.size;
  const std::uint64_t sb = rb.size;
  return sa < sb ? -1 : (sa > sb ? 1 : 0);
}

// Date Modified: earlier first as signed values, so a missing time comes first.
inline int compare_by_date(const IndexStore& s, EntryId a, EntryId b) {
  return order_detail::three_way_i64(s.record(a).mtime, s.record(b).mtime);
}

// Extension: extensions by bytes (the empty one first), then the name order.
inline int compare_by_extension(const IndexStore& s, EntryId a, EntryId b) {
  if (int c = compare_name_bytes(entry_extension(s, a), entry_extension(s, b))) return c;
  return compare_by_name(s, a, b);
}

// Path: the parent folder paths by bytes (roots, with an empty parent path,
// first), then the name order. REQUIRES: the table holds the parents of a and b.
inline int compare_by_folder(const IndexStore& s, const ParentPathTable& table, EntryId a, EntryId b) {
  const std::uint32_t pa = table.rank(s.record(a).parent);
  const std::uint32_t pb = table.rank(s.record(b).parent);
  if (pa != pb) return pa < pb ? -1 : 1;
  return compare_by_name(s, a, b);
}

// Group order (members of a group of identical files): the later modification
// time first, so a missing time comes last; then the name order. Total.
inline int compare_by_group(const IndexStore& s, EntryId a, EntryId b) {
  if (int c = order_detail::three_way_i64(s.record(b).mtime, s.record(a).mtime)) return c;
  return compare_by_name(s, a, b);
}

// ---- The comparisons as order objects for the sorter ------------------------

// Each also tells the sorter what a comparison will read (prefetch_far: the
// record; prefetch_near: what the record points to), see result_sorter.h.

struct NameOrderCmp {
  const IndexStore& s;
  int operator()(EntryId a, EntryId b) const { return compare_by_name(s, a, b); }
  void prefetch_far(EntryId id) const { order_detail::prefetch_record(s, id); }
  void prefetch_near(EntryId id) const { order_detail::prefetch_lower_name(s, id); }
};
struct SizeOrderCmp {
  const IndexStore& s;
  int operator()(EntryId a, EntryId b) const { return compare_by_size(s, a, b); }
  void prefetch_far(EntryId id) const { order_detail::prefetch_record(s, id); }
  void prefetch_near(EntryId) const {}
};
struct DateOrderCmp {
  const IndexStore& s;
  int operator()(EntryId a, EntryId b) const { return compare_by_date(s, a, b); }
  void prefetch_far(EntryId id) const { order_detail::prefetch_record(s, id); }
  void prefetch_near(EntryId) const {}
};
struct ExtensionOrderCmp {
  const IndexStore& s;
  int operator()(EntryId a, EntryId b) const { return compare_by_extension(s, a, b); }
  void prefetch_far(EntryId id) const { order_detail::prefetch_record(s, id); }
  void prefetch_near(EntryId id) const { order_detail::prefetch_lower_name(s, id); }
};
struct FolderOrderCmp {
  const IndexStore& s;
  const ParentPathTable& table;
  int operator()(EntryId a, EntryId b) const { return compare_by_folder(s, table, a, b); }
  void prefetch_far(EntryId id) const { order_detail::prefetch_record(s, id); }
  void prefetch_near(EntryId id) const { table.prefetch_rank(s.record(id).parent); }
};
struct GroupOrderCmp {
  const IndexStore& s;
  int operator()(EntryId a, EntryId b) const { return compare_by_group(s, a, b); }
  void prefetch_far(EntryId id) const { order_detail::prefetch_record(s, id); }
  void prefetch_near(EntryId) const {}
};

}  // namespace nv
