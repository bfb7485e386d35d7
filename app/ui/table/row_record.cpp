/*
 * Builds the texts and flags of a table row from the index and keeps drawn rows in a vector sorted
 * by row index. A record also carries the raw parent, size and time, so the later check compares
 * those instead of formatting texts again. Cache lookups are binary searches and depend on
 * insertion keeping the order. Collecting a selection reads cached records alone, without the
 * index.
 */
#include "ui/table/row_record.h"

#include <algorithm>

#include "core/index/entry_names.h"
#include "core/index/index_store.h"
#include "ui/i18n/dates.h"
#include "ui/i18n/numbers.h"
#include "ui/i18n/tr.h"

namespace nv {

std::string size_text(std::uint64_t bytes) {
  // Divide first: adding 1023 before dividing would overflow near the top.
  std::uint64_t kilobytes = bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
  // The largest input, 2^64 - 1, gives 2^54 - 1 whole kilobytes plus 1 for the remainder, so 2^54.
  std::string count = group_thousands(kilobytes);
  return tr_format("{count} KB", {{"count", count}});
}

std::string path_cell_text(const RowRecord& record, bool group_head, std::uint64_t member_count) {
  if (!group_head) return record.folder_path;
  // The row itself stands for one member, so 5 members read as 4 more; the test for 0 keeps the
  // unsigned subtraction from wrapping.
  std::string more = std::to_string(member_count > 0 ? member_count - 1 : 0);
  return tr_format("{path} and {count} more", {{"path", isolate_ltr(record.folder_path)}, {"count", more}});
}

bool row_entry_readable(const IndexStore& store, EntryId id) {
  // The range test comes first, so record() is not asked for an id past the table.
  return id < store.entry_total() && store.record(id).live();
}

RowRecord build_row_record(const IndexStore& store, EntryId id) {
  const EntryRecord& r = store.record(id);
  RowRecord rec;
  rec.entry = id;
  rec.name = entry_name(store, id);
  rec.full_path = entry_path(store, id);
  if (r.parent != kNoEntry) rec.folder_path = build_entry_path(store, r.parent, /*lower=*/false);
  rec.extension = entry_extension(store, id);
  rec.is_folder = r.is_folder;
  if (!r.folder()) rec.size_text = size_text(r.size);
  rec.date_text = format_date_time(r.mtime);
  rec.in_archive = enclosing_archive(store, id).has_value() ? 1 : 0;
  rec.on_server = entry_root_is_server(store, id) ? 1 : 0;
  rec.parent = r.parent;
  rec.size = r.size;
  rec.mtime = r.mtime;
  return rec;
}

bool row_record_is_current(const RowRecord& record, const IndexStore& store, EntryId id) {
  const EntryRecord& r = store.record(id);
  // Names and parents of a live entry never change in place, but a replaced
  // index reuses ids for other entries: the name and parent tell them apart.
  return record.entry == id && record.parent == r.parent && record.is_folder == r.is_folder &&
         record.size == std::uint64_t{r.size} && record.mtime == std::int64_t{r.mtime} &&
         record.name == entry_name(store, id);
}

const RowRecord* RowCache::find(RowIndex row) const {
  auto it = std::lower_bound(rows_.begin(), rows_.end(), row,
                             [](const auto& kv, RowIndex r) { return kv.first < r; });
  // With rows 4 and 7 stored, a search for 5 stops at 7, hence the equality test.
  return it != rows_.end() && it->first == row ? &it->second : nullptr;
}

RowRecord* RowCache::find(RowIndex row) {
  return const_cast<RowRecord*>(static_cast<const RowCache&>(*this).find(row));
}

void RowCache::put(RowIndex row, RowRecord record) {
  // Adding a row can move the stored records, so a pointer from find() must not be kept across a
  // put.
  if (rows_.empty() || rows_.back().first < row) {
    rows_.emplace_back(row, std::move(record));
    return;
  }
  auto it = std::lower_bound(rows_.begin(), rows_.end(), row,
                             [](const auto& kv, RowIndex r) { return kv.first < r; });
  if (it != rows_.end() && it->first == row)
    it->second = std::move(record);
  else
    rows_.emplace(it, row, std::move(record));
}

std::optional<std::vector<SelectedRecord>> collect_selected_records(const RowSelection& selection,
                                                                    RowIndex row_count, const RowCache& cache) {
  std::vector<SelectedRecord> out;
  bool complete = selection.for_each_row(row_count, [&](RowIndex row) {
    const RowRecord* rec = cache.find(row);
    if (rec == nullptr) return false;
    out.push_back(SelectedRecord{rec->full_path, rec->is_folder});
    return true;
  });
  // A walk stopped by a missing record leaves a partial list, which is dropped rather than
  // returned.
  if (!complete) return std::nullopt;
  return out;
}

}  // namespace nv
