#pragma once
// Matching a folder's fresh listing to its children in the index one to one.
//
// Several children of one folder may share a name in the index: two names on
// disk that differ only in bytes that are not UTF-8 read the same once those
// bytes become U+FFFD. A map from name to one child would lose the others
// (never matched, never removed) and give the second row nothing to match, so
// every merge would add one more entry. Here each row takes one child of its
// name, preferring one of the same kind and then the oldest, and the children
// no row took are the ones that are gone.
//
// Used under the index's write lock by every merge of a listing (the scan and
// the relisting of exclusion changes). Views borrow the store's name bytes,
// which never move; the caller is the only writer of this folder's children
// while it holds the slots.

#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/index/index_store.h"

namespace nv {

class ChildSlots {
 public:
  // The live children of `folder`.
  ChildSlots(const IndexStore& s, EntryId folder);

  // One child named `name`, preferring one whose folder flag is `is_folder`,
  // then the oldest; kNoEntry when none is left. A child removed since the
  // slots were made is skipped.
  EntryId take(const IndexStore& s, std::string_view name, bool is_folder);

  // The children no row took.
  std::vector<EntryId> leftovers() const;

 private:
  std::unordered_multimap<std::string_view, EntryId> by_name_;
};

}  // namespace nv
