#pragma once
// The texts of the clipboard commands: "Copy Full Name to Clipboard" (full
// paths), "Copy Path to Clipboard" (the folders holding the items) and "Copy
// Name to Clipboard" (bare names), built from what the index stores (never
// from the disk or a server), one item per line.
//
// The separator rule: a line feed goes before an item only when the text so
// far is not empty. So an empty first item (the parent path of a source
// root) leaves no blank line, while an empty item later leaves the text
// ending in "\n"; two roots copied with "Copy Path" give an empty text.
//
// Threads: plain values; the builder reads the store, so it is used under the
// read lock (the copy worker holds it for the whole walk, so every line comes
// from one state of the index).

#include <cstdint>
#include <string>
#include <string_view>

#include "core/index/index_store.h"

namespace nv {

// What a clipboard command copies.
enum class CopyText : std::uint8_t {
  full_name,  // full paths: "copy_full", and any id not listed
  path,       // the folders holding the items: "copy_path"
  name,       // bare names: "copy_name"
};

// The kind an action id names.
CopyText copy_text_of(std::string_view action_id);

class SelectionTextBuilder {
 public:
  explicit SelectionTextBuilder(CopyText kind) : kind_(kind) {}

  // Appends the item of `id`, after a line feed when the text so far is not
  // empty. An id past the entry table or of a removed entry adds nothing.
  // REQUIRES: the read lock of `store`.
  void add(const IndexStore& store, EntryId id);

  const std::string& text() const { return text_; }
  std::string take() { return std::move(text_); }

 private:
  CopyText kind_;
  std::string text_;
};

}  // namespace nv
