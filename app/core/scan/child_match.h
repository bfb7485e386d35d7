#pragma once
// ChildMatcher: the live children of one indexed folder, each to be taken by
// at most one row of a fresh listing of that folder. Every re-listing (the
// scan, the change applier, the change check, the server merge) matches rows
// to children through it, so they agree on which entry keeps its id.
//
// Matching is one to one: when several children share a key (two names on
// disk that differ only in bytes that are not UTF-8 become one text; names
// that differ only in letter case share their lower-cased key), each row
// takes one of them, and a re-listing of an unchanged folder changes nothing.
// Among the children of the row's key a row prefers, in this order: the exact
// name bytes with its own kind, the exact name bytes, its own kind, anything;
// then the oldest (smallest id).
//
// Threads: built and used under the SharedIndex lock of `store` (read or
// write); views borrow the store's name bytes, which never move, so it may be
// kept across several write locks of one writer. Children removed since it
// was built are passed over.

#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/index/entry_record.h"
#include "core/index/index_store.h"

namespace nv {

class ChildMatcher {
 public:
  enum class Key : unsigned char {
    exact,  // stored name bytes
    lower,  // lower-cased names (the index's own lower-casing)
  };

  ChildMatcher(const IndexStore& store, EntryId folder, Key key = Key::exact);

  // A child for a row of that name and kind, taken out; kNoEntry when none of
  // the row's key is left. `lower` is the row's lower-cased name (Key::lower
  // only; computed when empty).
  EntryId take(std::string_view name, bool is_folder, std::string_view lower = {});

  // Whether any child is left untaken.
  bool empty() const { return by_key_.empty(); }

  // Appends every child no row took (live ones).
  void append_leftovers(std::vector<EntryId>& out) const;

 private:
  const IndexStore& store_;
  Key key_;
  std::unordered_multimap<std::string_view, EntryId> by_key_;
};

}  // namespace nv
