#pragma once
// IndexStore: the in-memory index of every indexed file and folder.
//
// One packed 34-byte record per entry (EntryRecord), the name bytes in a few
// 4 MiB pools, the top-level entries (roots), child lists as two link tables,
// the name order, a trigram summary of the names (NameFilter) and a few
// counters. Built to stay compact at tens of millions
// of entries: no allocation per entry, tables grow in chunks of 65,536 that
// never move, and nothing is deleted in place.
//
// Invariants:
//  1. Every id below entry_total() has a record; a hole has removed == 1.
//  2. A live entry's parent is kNoEntry or an id below entry_total(); the entry
//     is in that parent's child list, or in roots() when the parent is none.
//  3. Removal never unlinks: a removed entry stays in its parent's child list,
//     in roots() and in name_order(). Walks skip it and go on through its
//     next_sibling.
//  4. removed_count() equals the number of records with removed == 1.
//  5. A name and its lower-cased form are stored at most once each; when
//     lower-casing changes nothing, lower_ref/lower_len equal name_ref/name_len.
//  6. A child list holds the children newest first.
//  7. Every lower-cased name stored for an id is in name_filter()'s set of
//     that id's block (removal leaves it there).
//
// Threads: not synchronised. Everyone reaches it through SharedIndex
// (shared_index.h): readers under the read lock, inserts, removals and name
// order installs under the write lock. Name bytes never move, so names read
// under a lock stay valid while the same lock holder inserts more.
//
// Errors: an id, parent or reference outside the tables is a programming error
// and stops the program; running out of name pools is the one ordinary
// failure (insert_entry gives false).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/index/chunked_vec.h"
#include "core/index/entry_record.h"
#include "core/index/name_filter.h"
#include "core/index/name_pools.h"

namespace nv {

class IndexStore {
 public:
  explicit IndexStore(PoolLimits limits = {}) : pools_(limits), layout_stamp_(next_layout_stamp()) {}
  IndexStore(IndexStore&&) noexcept = default;
  IndexStore& operator=(IndexStore&&) noexcept = default;
  IndexStore(const IndexStore&) = delete;
  IndexStore& operator=(const IndexStore&) = delete;

  // ---- Reading -------------------------------------------------------------

  // Every id below it is a record, live or hole.
  std::uint64_t entry_total() const { return entries_.size(); }
  // entry_total() - removed_count().
  std::uint64_t live_count() const { return entries_.size() - removed_count_; }

  // REQUIRES: id < entry_total(); otherwise the program stops.
  const EntryRecord& record(EntryId id) const {
    check_id(id);
    return entries_[id];
  }
  EntryId first_child(EntryId id) const {
    check_id(id);
    return first_child_[id];
  }
  EntryId next_sibling(EntryId id) const {
    check_id(id);
    return next_sibling_[id];
  }

  // The name as stored, and the lower-cased name; borrowed from the pools.
  std::string_view name(EntryId id) const {
    const EntryRecord& r = record(id);
    return pools_.decode(r.name_ref, r.name_len);
  }
  std::string_view lower_name(EntryId id) const {
    const EntryRecord& r = record(id);
    return pools_.decode(r.lower_ref, r.lower_len);
  }

  // Every id inserted with parent none, in insertion order, removed ones too.
  const std::vector<EntryId>& roots() const { return roots_; }
  // The NameOrder (name_order.h) and the entry total it covers.
  const std::vector<EntryId>& name_order() const { return name_order_ ? *name_order_ : empty_order(); }
  // The same list, shared: it is never changed in place, only replaced whole
  // by install_name_order(), so a holder (the search worker answering an
  // empty query) keeps it as it was without copying it. Never null.
  std::shared_ptr<const std::vector<EntryId>> shared_name_order() const;
  std::uint64_t sorted_until() const { return sorted_until_; }
  // Whether every live id below sorted_until() is in the name order: false
  // once a hole below it was filled after the order was built (until the next
  // order). Then the ordered ids that match some test are exactly those below
  // sorted_until() that match it, whichever way they are collected.
  bool name_order_holds_every_live_id() const { return !hole_filled_below_order_; }

  // Live folders not inside a compressed file / inside one; holes.
  std::uint64_t folder_count() const { return folder_count_; }
  std::uint64_t archive_folder_count() const { return archive_folder_count_; }
  std::uint64_t removed_count() const { return removed_count_; }

  const NamePools& pools() const { return pools_; }
  // The trigram summary of the lower-cased names of each block of 1024 ids
  // (name_filter.h): every entry inserted or loaded is in it.
  const NameFilter& name_filter() const { return name_filter_; }
  // Changes whenever an existing id gets another parent or folder flag (a hole
  // filled, a file loaded) and differs between stores; appending entries keeps
  // it. So a copy of parents and folder flags of ids [0, n) taken under one
  // stamp still holds under the same stamp for every total >= n (the search
  // worker keeps its parent snapshot this way).
  std::uint64_t layout_stamp() const { return layout_stamp_; }

  // Bytes the store holds, counting reserved rather than used room: pool
  // capacities, 34 per reserved record slot, 4 per reserved slot of each link
  // table, 24 per reserved slot of the four chunk lists, 4 per reserved slot of
  // roots and of the name order. The scan compares it with the memory limit.
  std::uint64_t index_memory_estimate() const;

  // ---- Changing (write lock) ----------------------------------------------

  // Appends a text to the pools; the empty text gives 0. nullopt when all pools
  // are full.
  std::optional<StringRef> intern_name(std::string_view text) { return pools_.intern(text); }

  // Stores an entry at `id` and links it under `parent` (kNoEntry: a root).
  // Names of 65,536 bytes or more are cut on a character boundary. With the
  // fast path, a name of ASCII without capitals is its own lower-cased name;
  // otherwise the full Unicode lower-case mapping is computed. Ids past the
  // total are reached through filler holes; an id below the total must be a
  // filler, which is overwritten (the link slots stay). Gives false, changing
  // nothing but pool bytes, when a name cannot be interned.
  // REQUIRES: id != kNoEntry; parent is kNoEntry or an existing id other than id.
  bool insert_entry(EntryId id, std::string_view name, EntryId parent, bool is_folder, std::uint64_t size,
                    std::int64_t mtime, bool ascii_fast_path);

  // insert_entry() at entry_total() with the fast path; when the pools are
  // exhausted, again with the empty name. Always creates the entry.
  EntryId insert_entry_next(std::string_view name, EntryId parent, bool is_folder, std::uint64_t size,
                            std::int64_t mtime);

  // Changes the size and time of an entry in place: a rescan found the same
  // file with new metadata, or finished a folder (its time). Nothing else of
  // the record changes. REQUIRES: id < entry_total().
  void set_entry_metadata(EntryId id, std::uint64_t size, std::int64_t mtime) {
    check_id(id);
    entries_[id].size = size;
    entries_[id].mtime = mtime;
  }
  void set_entry_mtime(EntryId id, std::int64_t mtime) {
    check_id(id);
    entries_[id].mtime = mtime;
  }

  // For a folder just inserted inside a compressed file: moves it from
  // folder_count() to archive_folder_count().
  void count_as_archive_folder();

  // Marks the ids and all their live descendants removed and adjusts the
  // counters. Lists, roots and the name order are left as they are. Gives the
  // number of entries newly marked; ids already removed change nothing.
  std::uint64_t remove_entries(std::span<const EntryId> ids);

  // Replaces the name order; `sorted_until` is the entry total it was built for.
  void install_name_order(std::vector<EntryId> order, std::uint64_t sorted_until);

  // ---- Assembly by the index file loader ----------------------------------

  // A pool of exactly `length` bytes to fill (see NamePools::add_loaded_pool).
  std::optional<std::span<char>> add_loaded_pool(std::size_t length) { return pools_.add_loaded_pool(length); }
  // The same with room for `capacity` bytes (NamePools::add_loaded_pool).
  std::optional<std::span<char>> add_loaded_pool(std::size_t length, std::size_t capacity) {
    return pools_.add_loaded_pool(length, capacity);
  }
  // Appends a record as read. Roots, counters and links wait for
  // finish_loading().
  // REQUIRES: the references are valid and parent is kNoEntry or below the new id.
  void push_loaded_record(const EntryRecord& r);
  // The other way in, for a table read whole: n records whose bytes are
  // unset until the loader writes them through loaded_records(), and the
  // name filter's empty sets for them. REQUIRES: an empty table.
  void resize_loaded_records(std::uint64_t n);
  // Chunk c of the record table (ids from c · 65,536; loaded_chunk_count()
  // of them) and the name filter's words of block b, for a loader that fills
  // them. Distinct chunks may be filled from distinct threads; the filter
  // blocks of a chunk's ids (256 per chunk) belong to that chunk. What is
  // written must hold what push_loaded_record() requires, and every
  // lower-cased name must reach its block's set (add_trigram_bits).
  std::size_t loaded_chunk_count() const { return entries_.chunk_count(); }
  std::span<EntryRecord> loaded_records(std::size_t c) { return entries_.chunk(c); }
  std::uint64_t* loaded_filter_block(std::size_t b) { return name_filter_.block_words(b); }
  // Points a loaded record's lower-cased name at another text (a name lowered
  // again because the file was written with another lower-casing) and adds
  // it to the name filter.
  // REQUIRES: id < entry_total(); the pair is valid in the pools.
  void set_loaded_lower(EntryId id, StringRef ref, std::uint16_t len);
  // Builds the roots, the child lists (children listed from the largest id
  // down, as if inserted in id order), the folder and removed counters,
  // installs the name order as read and builds the name filter.
  void finish_loading(std::vector<EntryId> order, std::uint64_t sorted_until);
  // The first part of it alone: roots, child lists and counters, for a table
  // filled through loaded_records() (its filter is filled already, and the
  // loader installs the order itself). Reads the records and writes only the
  // link tables, roots and counters, so a check of the name order may read
  // the records and pools meanwhile from other threads.
  void finish_loading_links();
  // Builds the name filter from every record anew, in parallel (finish_loading
  // calls it; so may a loader that lowered names again afterwards).
  void build_name_filter();

 private:
  void check_id(EntryId id) const {
    if (id >= entries_.size()) index_programming_error("entry id beyond the entry total");
  }
  void link(EntryId id, EntryId parent);
  // A stamp no store has had yet (process-wide counter).
  static std::uint64_t next_layout_stamp();
  static const std::vector<EntryId>& empty_order();

  NamePools pools_;
  ChunkedVec<EntryRecord> entries_;
  NameFilter name_filter_;
  std::shared_ptr<const std::vector<EntryId>> name_order_;
  std::vector<EntryId> roots_;
  ChunkedVec<EntryId> first_child_;
  ChunkedVec<EntryId> next_sibling_;
  std::uint64_t sorted_until_ = 0;
  std::uint64_t folder_count_ = 0;
  std::uint64_t archive_folder_count_ = 0;
  std::uint64_t removed_count_ = 0;
  std::uint64_t layout_stamp_ = 0;
  bool hole_filled_below_order_ = false;
};

// The lower-cased name the store keeps for `name` (a name as stored: UTF-8,
// at most kMaxNameBytes): to_lower of it, cut like the name on a character
// boundary.
std::string lower_cased_name(std::string_view name);

// The text a (reference, length) pair stands for; length 0 gives the empty
// text. A pair outside the pools or cutting a character stops the program.
inline std::string_view decode_string_ref(const IndexStore& s, StringRef ref, std::uint32_t len) {
  return s.pools().decode(ref, len);
}
// The checking form: whether decode_string_ref() would accept the pair.
inline bool string_ref_is_valid(const IndexStore& s, StringRef ref, std::uint32_t len) {
  return s.pools().is_valid(ref, len);
}

}  // namespace nv
