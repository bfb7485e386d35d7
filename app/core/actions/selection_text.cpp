/*
 * Maps clipboard action ids to a kind of text and gathers that text for one index entry after
 * another.
 */
#include "core/actions/selection_text.h"

#include "core/index/entry_names.h"

namespace nv {

CopyText copy_text_of(std::string_view action_id) {
  if (action_id == "copy_name") return CopyText::name;
  if (action_id == "copy_path") return CopyText::path;
  return CopyText::full_name;
}

void SelectionTextBuilder::add(const IndexStore& store, EntryId id) {
  // The range test must come first, as it keeps record() from being asked for an id past the
  // table.
  if (id >= store.entry_total() || !store.record(id).live()) return;
  if (!text_.empty()) text_ += '\n';
  switch (kind_) {
    case CopyText::name:
      text_ += entry_name(store, id);
      break;
    case CopyText::path:
      if (const EntryId parent = store.record(id).parent; parent != kNoEntry)
        text_ += build_entry_path(store, parent, /*lower=*/false);
      break;
    case CopyText::full_name:
      text_ += entry_path(store, id);
      break;
  }
}

}  // namespace nv
