#include "core/index/save_job.h"

#include "core/index/index_file.h"
#include "core/index/index_file_paths.h"
#include "core/base/fresh_file.h"
#include "core/index/index_side_files.h"
#include "core/index/name_order.h"

namespace nv {

namespace {

// Builds the name order outside the write lock so searches keep running
// during the sort, then installs it. Another writer may have installed a
// newer order meanwhile (a scan's refresh): that one is kept.
void bring_name_order_up_to_date(const SharedIndex& index) {
  BuiltNameOrder built;
  {
    auto store = index->read();
    if (store->sorted_until() >= store->entry_total()) return;
    built = build_name_order(*store);
  }
  auto store = index->write();
  if (store->sorted_until() >= built.sorted_until || store->entry_total() < built.sorted_until) return;
  store->install_name_order(std::move(built.order), built.sorted_until);
}

}  // namespace

Result<void> save_index_job(const SharedIndex& index, const std::string& index_path, std::string_view key_text,
                            IndexProgress& progress, const JournalStep& journal) {
  if (auto r = create_folders(parent_folder(index_path)); !r) return r;
  const auto recorded_roots = read_sources_file(index_path, key_text);

  if (auto r = pause_wait(progress); !r) return r;
  progress.phase.store(2);
  bring_name_order_up_to_date(index);

  if (auto r = pause_wait(progress); !r) return r;
  progress.phase.store(3);
  {
    auto store = index->read();
    if (auto r = save_index_file(*store, index_path, &progress); !r) return r;
  }
  if (auto r = write_index_key(index_path, key_text); !r) return r;
  if (recorded_roots) {
    if (auto r = write_sources_file(index_path, key_text, *recorded_roots); !r) return r;
  }
  if (journal) {
    if (auto r = journal(index_path, key_text); !r) return r;
  }
  progress.finished.store(true);
  return {};
}

}  // namespace nv
