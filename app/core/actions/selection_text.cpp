#include "core/actions/selection_text.h"

#include "core/index/entry_names.h"

namespace nv {

CopyKind copy_kind_of(std::string_view action_id) {
  if (action_id == "copy_name") return CopyKind::name;
  if (action_id == "copy_path") return CopyKind::parent_path;
  return CopyKind::full_path;
}

void SelectionTextBuilder::add(const IndexStore& store, EntryId id) {
  if (id >= store.entry_total() || !store.record(id).live()) return;
  if (!text_.empty()) text_ += '\n';
  switch (kind_) {
    case CopyKind::name:
      text_ += entry_name(store, id);
      break;
    case CopyKind::parent_path:
      if (const EntryId parent = store.record(id).parent; parent != kNoEntry)
        text_ += build_entry_path(store, parent, /*lower=*/false);
      break;
    case CopyKind::full_path:
      text_ += entry_path(store, id);
      break;
  }
}

}  // namespace nv
