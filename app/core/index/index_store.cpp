/*
 * Keeps the index entries in a table where the position is the id, with names in shared pools and
 * the tree as first-child and next-sibling links in two parallel tables. Entries come in one by
 * one through insert_entry(), or in bulk as finished records, after which finish_loading() derives
 * links, counters and the name filter from them. Removal marks records and leaves their links, so
 * a walk over children must test live(). Broken preconditions go to index_programming_error(),
 * while a name the pools cannot take is reported by insert_entry() as false.
 */
#include "core/index/index_store.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/parallel_reduce.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>

#include "core/archive/archive_kind.h"
#include "core/base/unicode.h"
#include "core/index/entry_names.h"
#include "core/base/text.h"

namespace nv {

namespace {

bool has_ascii_capital(std::string_view s) {
  for (char c : s)
    if (c >= 'A' && c <= 'Z') return true;
  return false;
}

// Cuts at a character boundary, so the result stays valid UTF-8. insert_entry() stores the length
// in 16 bits, so kMaxNameBytes must fit there.
std::string_view cut_name(std::string_view s) {
  if (s.size() <= kMaxNameBytes) return s;
  return s.substr(0, utf8_floor(s, kMaxNameBytes));
}

}  // namespace

// The cut follows the lowering because lower case can be longer in UTF-8: U+023A takes 2 bytes,
// its lower case U+2C65 takes 3. A name within the limit may thus pass it once lowered.
std::string lower_cased_name(std::string_view name) {
  std::string lower = to_lower(name);
  lower.resize(cut_name(lower).size());
  return lower;
}

bool IndexStore::insert_entry(EntryId id, std::string_view name, EntryId parent, bool is_folder,
                              std::uint64_t size, std::int64_t mtime, bool ascii_fast_path) {
  if (id == kNoEntry) index_programming_error("insert at the id that means none");
  // The parent may be a slot that this very call is about to fill. With 5 entries and id 9 the
  // table will hold 10, so parent 7 is accepted although it is still a filler, and parent 10 is
  // refused.
  const std::uint64_t total_after_fill = std::max<std::uint64_t>(entries_.size(), std::uint64_t{id} + 1);
  if (parent != kNoEntry && (parent == id || parent >= total_after_fill))
    index_programming_error("insert under a parent that does not exist");
  if (id < entries_.size() && entries_[id].live()) index_programming_error("insert over a live entry");

  // Names reach the store as UTF-8; a caller that let a broken name through
  // gets replacement characters rather than a store whose names cannot be read
  // back or saved.
  const bool ascii = is_ascii(name);
  std::string repaired;
  if (!ascii && !is_valid_utf8(name)) {
    repaired = lossy_utf8(name);
    name = repaired;
  }
  name = cut_name(name);

  // Both names are interned before any table changes, so a false return leaves entries, links and
  // counters as they were.
  auto name_ref = pools_.intern(name);
  if (!name_ref) return false;
  EntryRecord rec;
  rec.name_ref = *name_ref;
  rec.name_len = static_cast<std::uint16_t>(name.size());
  rec.lower_ref = rec.name_ref;
  rec.lower_len = rec.name_len;
  // ASCII text without capitals is its own lower form, so the fast path skips the conversion.
  // Otherwise the lowered text is interned only if it differs, and until then lower_ref points at
  // the name's own bytes.
  if (!(ascii_fast_path && ascii && !has_ascii_capital(name))) {
    const std::string lower = lower_cased_name(name);
    const std::string_view cut = lower;
    if (cut != name) {
      auto lower_ref = pools_.intern(cut);
      if (!lower_ref) return false;
      rec.lower_ref = *lower_ref;
      rec.lower_len = static_cast<std::uint16_t>(cut.size());
    }
  }
  rec.is_folder = is_folder ? 1 : 0;
  rec.removed = 0;
  rec.parent = parent;
  rec.size = size;
  rec.mtime = mtime;

  // Ids may arrive with gaps. With 5 entries and id 8, slots 5, 6 and 7 become fillers that count
  // as removed; a later insert into one of them takes the other branch below and lowers the count
  // again. The link tables grow in step, because link() indexes them by id.
  while (entries_.size() < id) {
    entries_.push_back(kFillerRecord);
    first_child_.push_back(kNoEntry);
    next_sibling_.push_back(kNoEntry);
    ++removed_count_;
  }
  if (id == entries_.size()) {
    entries_.push_back(rec);
    first_child_.push_back(kNoEntry);
    next_sibling_.push_back(kNoEntry);
  } else {
    entries_[id] = rec;
    --removed_count_;
    // An append keeps the stamp; overwriting a slot draws a new one, because an existing id now
    // stands for another entry.
    layout_stamp_ = next_layout_stamp();
    // The installed name order was made before this entry took the slot; the flag stays up until
    // install_name_order() brings a new one.
    if (id < sorted_until_) hole_filled_below_order_ = true;
  }
  if (is_folder) ++folder_count_;
  link(id, parent);
  name_filter_.add(id, pools_.decode(rec.lower_ref, rec.lower_len));
  return true;
}

// Children are pushed to the front, so 3, 5 and 8 inserted in that order are walked as 8, 5, 3.
// finish_loading_links() has to produce the same order. Roots keep the order of insertion.
void IndexStore::link(EntryId id, EntryId parent) {
  if (parent == kNoEntry) {
    roots_.push_back(id);
    return;
  }
  next_sibling_[id] = first_child_[parent];
  first_child_[parent] = id;
}

EntryId IndexStore::insert_entry_next(std::string_view name, EntryId parent, bool is_folder, std::uint64_t size,
                                      std::int64_t mtime) {
  if (entries_.size() >= kNoEntry) index_programming_error("entry ids exhausted");
  const auto id = static_cast<EntryId>(entries_.size());
  if (!insert_entry(id, name, parent, is_folder, size, mtime, /*ascii_fast_path=*/true))
    insert_entry(id, {}, parent, is_folder, size, mtime, /*ascii_fast_path=*/true);
  return id;
}

// Moves one folder from the ordinary count to the archive count. insert_entry() counts every
// folder as ordinary, so this belongs after the insert of a folder that lies inside an archive.
void IndexStore::count_as_archive_folder() {
  if (folder_count_ > 0) --folder_count_;
  ++archive_folder_count_;
}

// Walks the subtrees with its own stack, so deep folders cannot exhaust the call stack. An id
// given twice, or also reached through its parent, is skipped once it is no longer live, so the
// result counts each entry once.
std::uint64_t IndexStore::remove_entries(std::span<const EntryId> ids) {
  std::vector<EntryId> stack(ids.begin(), ids.end());
  std::uint64_t marked = 0;
  while (!stack.empty()) {
    const EntryId id = stack.back();
    stack.pop_back();
    check_id(id);
    EntryRecord& rec = entries_[id];
    if (!rec.live()) continue;
    for (EntryId c = first_child_[id]; c != kNoEntry; c = next_sibling_[c])
      if (entries_[c].live()) stack.push_back(c);
    const bool folder = rec.folder();
    // The archive lookup is made only for folders, and only while some folder is counted as
    // archived. Its answer picks the counter to lower, to match how the folder was counted.
    const bool in_archive = folder && archive_folder_count_ != 0 && enclosing_archive(*this, id).has_value();
    rec.removed = 1;
    ++removed_count_;
    ++marked;
    if (folder) {
      if (in_archive) {
        --archive_folder_count_;
      } else if (folder_count_ > 0) {
        --folder_count_;
      }
    }
  }
  return marked;
}

// Makes a new vector instead of changing the old one, so whoever holds a pointer from
// shared_name_order() goes on reading the order it was given.
void IndexStore::install_name_order(std::vector<EntryId> order, std::uint64_t sorted_until) {
  name_order_ = std::make_shared<const std::vector<EntryId>>(std::move(order));
  sorted_until_ = sorted_until;
  hole_filled_below_order_ = false;
}

// Works from reserved room rather than lengths, so space not yet filled counts as well.
std::uint64_t IndexStore::index_memory_estimate() const {
  std::uint64_t bytes = pools_.capacity_bytes();
  bytes += 34 * entries_.reserved_items();
  bytes += 4 * (first_child_.reserved_items() + next_sibling_.reserved_items());
  bytes += 24 * (std::uint64_t{pools_.pool_list_capacity()} + entries_.chunk_list_capacity() +
                 first_child_.chunk_list_capacity() + next_sibling_.chunk_list_capacity());
  bytes += 4 * (std::uint64_t{roots_.capacity()} + name_order().capacity());
  bytes += name_filter_.memory_bytes();
  return bytes;
}

// Adds the record alone: links, counters and filter do not exist for it until finish_loading() has
// run. Parents must come before their children, which the linking relies on.
void IndexStore::push_loaded_record(const EntryRecord& r) {
  if (entries_.size() >= kNoEntry) index_programming_error("entry ids exhausted");
  const auto id = static_cast<EntryId>(entries_.size());
  if (r.parent != kNoEntry && r.parent >= id) index_programming_error("loaded record with a later parent");
  if (!pools_.is_valid(r.name_ref, r.name_len) || !pools_.is_valid(r.lower_ref, r.lower_len))
    index_programming_error("loaded record with a bad name reference");
  entries_.push_back(r);
}

// Afterwards the slots exist but hold no records yet; the caller has to fill each of them before
// finish_loading(). The filter grows here so that set_loaded_lower() can already add to it. n may
// equal kNoEntry, as the last id is then one below it.
void IndexStore::resize_loaded_records(std::uint64_t n) {
  if (entries_.size() != 0) index_programming_error("records loaded into a table that has some");
  if (n > kNoEntry) index_programming_error("entry ids exhausted");
  entries_.resize_for_overwrite(n);
  name_filter_.grow_to(n);
}

void IndexStore::set_loaded_lower(EntryId id, StringRef ref, std::uint16_t len) {
  check_id(id);
  if (!pools_.is_valid(ref, len)) index_programming_error("loaded record with a bad name reference");
  entries_[id].lower_ref = ref;
  entries_[id].lower_len = len;
  // The old form stays in the set too: a superset is all a reader relies on.
  name_filter_.add(id, pools_.decode(ref, len));
}

void IndexStore::finish_loading(std::vector<EntryId> order, std::uint64_t sorted_until) {
  finish_loading_links();
  install_name_order(std::move(order), sorted_until);
  build_name_filter();
}

void IndexStore::finish_loading_links() {
  const std::uint64_t n = entries_.size();
  first_child_.resize_for_overwrite(n);
  next_sibling_.resize_for_overwrite(n);

  // A child list is its children pushed to the front in id order. Within a
  // chunk of 65,536 ids the children whose parent lies in the same chunk are
  // linked in parallel with the other chunks; those whose parent lies in an
  // earlier chunk all come later in id order than the parent's children of
  // its own chunk, so they are linked afterwards in id order, in parallel by
  // the parent's chunk (each parent's chunk of link slots is then written by
  // one thread).
  const std::uint64_t chunks = (n + ChunkedVec<EntryId>::kChunkSize - 1) >> ChunkedVec<EntryId>::kChunkBits;
  struct ChunkLinks {
    // Children of an earlier chunk's entry, by that chunk, in id order.
    std::vector<std::vector<EntryId>> outside;
    std::vector<EntryId> roots;
    std::uint64_t removed = 0;
    std::uint64_t live_folders = 0;
  };
  // Example: parent 10 has children 20, 70,000 and 140,000. Chunk 0 links 20 in the first pass,
  // while chunks 1 and 2 put the others into outside[0]. The second pass pushes 70,000 and then
  // 140,000, so the list reads 140,000, 70,000, 20, just as link() would have left it.
  std::vector<ChunkLinks> parts(chunks);
  oneapi::tbb::parallel_for(std::uint64_t{0}, chunks, [&](std::uint64_t c) {
    ChunkLinks& part = parts[c];
    // A parent outside the chunk can only lie in chunks 0 to c - 1, so c lists are enough.
    part.outside.resize(c);
    const std::uint64_t first = c << ChunkedVec<EntryId>::kChunkBits;
    const std::uint64_t end = std::min(n, first + ChunkedVec<EntryId>::kChunkSize);
    for (std::uint64_t i = first; i < end; ++i) {
      const auto id = static_cast<EntryId>(i);
      const EntryRecord& r = entries_[i];
      const EntryId parent = r.parent;
      // Since a parent has the lower id, its slot is reset here before any child is pushed to it.
      // A later parent would have its list wiped when the loop reached it, which is why the check
      // below refuses one.
      first_child_[i] = kNoEntry;
      if (parent == kNoEntry) {
        next_sibling_[i] = kNoEntry;
        part.roots.push_back(id);
      } else if (parent >= id) {
        index_programming_error("loaded record with a later parent");
      } else if (parent >= first) {
        next_sibling_[i] = first_child_[parent];
        first_child_[parent] = id;
      } else {
        part.outside[parent >> ChunkedVec<EntryId>::kChunkBits].push_back(id);
      }
      // Removed entries are linked like the others; only the counters tell them apart.
      if (!r.live()) {
        ++part.removed;
      } else if (r.folder()) {
        ++part.live_folders;
      }
    }
  });
  oneapi::tbb::parallel_for(std::uint64_t{0}, chunks, [&](std::uint64_t parent_chunk) {
    // Rising chunks, each with its list in id order, give id order overall. next_sibling_[id]
    // belongs to another chunk than the task's own, but each id stands in one list only, so no two
    // tasks write the same slot.
    for (std::uint64_t c = parent_chunk + 1; c < chunks; ++c) {
      for (EntryId id : parts[c].outside[parent_chunk]) {
        const EntryId parent = entries_[id].parent;
        next_sibling_[id] = first_child_[parent];
        first_child_[parent] = id;
      }
    }
  });
  roots_.clear();
  removed_count_ = folder_count_ = archive_folder_count_ = 0;
  // Joining the parts in chunk order keeps the roots in id order.
  for (const ChunkLinks& part : parts) {
    roots_.insert(roots_.end(), part.roots.begin(), part.roots.end());
    removed_count_ += part.removed;
    folder_count_ += part.live_folders;
  }

  // Entries inside compressed files hang below a file; without any file
  // that has children every live folder counts as an ordinary one.
  const bool file_with_children = oneapi::tbb::parallel_reduce(
      oneapi::tbb::blocked_range<std::uint64_t>(0, n, 65536), false,
      [&](const oneapi::tbb::blocked_range<std::uint64_t>& r, bool found) {
        for (std::uint64_t i = r.begin(); i != r.end() && !found; ++i)
          found = !entries_[i].folder() && first_child_[i] != kNoEntry;
        return found;
      },
      std::logical_or<>());
  if (file_with_children) {
    // One forward pass is enough because a parent's flag is set before its children are reached.
    // If file 4 is an archive, folder 5 below it is flagged through its parent's name, and folder
    // 6 below 5 inherits the flag. The pass cannot be split among threads as it stands, since each
    // step reads an earlier result.
    std::vector<std::uint8_t> in_archive(n, 0);
    // The first pass counted all live folders as ordinary, so the count starts over and is split
    // in two.
    folder_count_ = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
      const EntryRecord& r = entries_[i];
      if (r.parent != kNoEntry) {
        const EntryRecord& p = entries_[r.parent];
        in_archive[i] = in_archive[r.parent] ||
                        (!p.folder() && archive_kind_of(pools_.decode(p.name_ref, p.name_len)) != ArchiveKind::None);
      }
      if (r.live() && r.folder()) {
        if (in_archive[i]) {
          ++archive_folder_count_;
        } else {
          ++folder_count_;
        }
      }
    }
  }
  layout_stamp_ = next_layout_stamp();
}

std::shared_ptr<const std::vector<EntryId>> IndexStore::shared_name_order() const {
  if (name_order_) return name_order_;
  // The aliasing constructor with an empty owner gives a non-null pointer to the static vector
  // without owning it, so callers need no null test and nothing is ever freed.
  return std::shared_ptr<const std::vector<EntryId>>(std::shared_ptr<const void>(), &empty_order());
}

const std::vector<EntryId>& IndexStore::empty_order() {
  static const std::vector<EntryId> empty;
  return empty;
}

// The counter is shared by all stores, so two stores do not draw the same stamp, and the first one
// handed out is 1. Relaxed order is enough, as only the uniqueness of the number matters.
std::uint64_t IndexStore::next_layout_stamp() {
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Starts from an empty filter, which also drops the bits that set_loaded_lower() kept for replaced
// lower forms.
void IndexStore::build_name_filter() {
  name_filter_ = NameFilter{};
  name_filter_.grow_to(entries_.size());
  // One task per block: each writes only its own block's words.
  oneapi::tbb::parallel_for(std::size_t{0}, name_filter_.block_count(), [&](std::size_t b) {
    std::uint64_t* words = name_filter_.block_words(b);
    const std::uint64_t first = std::uint64_t{b} << NameFilter::kBlockIdBits;
    const std::uint64_t end = std::min<std::uint64_t>(entries_.size(), first + NameFilter::kBlockIds);
    for (std::uint64_t i = first; i < end; ++i) {
      const EntryRecord& r = entries_[i];
      // A name under 3 bytes has no trigram and sets no bits, so the filter alone cannot tell
      // whether such a name is present.
      if (r.lower_len >= 3) add_trigram_bits(words, pools_.decode(r.lower_ref, r.lower_len));
    }
  });
}

}  // namespace nv
