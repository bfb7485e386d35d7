#pragma once
// RowRecord: the texts and flags of one drawn row of the results table, and
// RowCache (the application object's `row_cache`): the records of exactly the
// rows drawn in the previous frame, by row index.
//
// The table builds a record from the index while it holds the read lock, and
// otherwise (a writer holds the lock, the entry was removed) takes the record
// the previous frame drew for the same row and the same entry. The context
// menu and the actions read the cache for the rows they act on; whoever moves
// rows (a group opened or closed, a new result, an index job) empties it,
// since row indices then stand for other entries.
//
// Thread safety: plain values; the GUI thread owns them. build_row_record and
// row_record_is_current read the IndexStore and REQUIRE its read lock.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/index/entry_record.h"
#include "ui/table/row_selection.h"

namespace nv {

class IndexStore;

struct RowRecord {
  std::string name;         // as stored
  std::string full_path;    // entry_path
  std::string folder_path;  // the parent's path as stored; empty for a source root
  std::string extension;    // lower case; empty for folders and names without one
  std::string size_text;    // empty for a folder, else size_text()
  std::string date_text;    // format_date_time of the modification time; empty when missing
  EntryId entry = kNoEntry;
  std::uint8_t is_folder = 0;
  std::uint8_t in_archive = 0;  // a compressed file encloses the entry
  std::uint8_t on_server = 0;   // the entry's source root is a server
  // What the texts were made from, so that a later frame can tell whether the
  // index still says the same without building them again.
  EntryId parent = kNoEntry;
  std::uint64_t size = 0;
  std::int64_t mtime = kMissingTime;
};

// "{count} KB" (translated) with the size in kilobytes rounded up and grouped
// by thousands: 0 bytes give "0 KB", 1 to 1024 give "1 KB", 1025 give "2 KB".
// Exact for every 64-bit size.
std::string size_text(std::uint64_t bytes);

// The Path cell's text: the folder, or for the head row of a group of
// `member_count` identical files "{path} and {count} more" (translated), with
// the folder isolated as left-to-right text and the count in plain digits.
std::string path_cell_text(const RowRecord& record, bool group_head, std::uint64_t member_count);

// Whether `id` names an entry a record can be built for: inside the entry
// table and not removed.
bool row_entry_readable(const IndexStore& store, EntryId id);

// The record of a readable entry. REQUIRES: the read lock; row_entry_readable.
RowRecord build_row_record(const IndexStore& store, EntryId id);

// Whether `record` still says what the index says of `id` (same entry, name,
// parent, folder flag, size and time), so it can be drawn again as it is.
// Compares a few fields; builds nothing. REQUIRES: the read lock;
// row_entry_readable.
bool row_record_is_current(const RowRecord& record, const IndexStore& store, EntryId id);

// The records of the rows drawn in one frame, by row index.
class RowCache {
 public:
  bool empty() const { return rows_.empty(); }
  std::size_t size() const { return rows_.size(); }
  void clear() { rows_.clear(); }

  // The record stored for `row`, or nullptr. O(log size).
  const RowRecord* find(RowIndex row) const;
  RowRecord* find(RowIndex row);

  // Stores the record of `row`, replacing one stored before. Rows put in
  // ascending order (as a frame draws them) are appended without a search.
  void put(RowIndex row, RowRecord record);

  // Every stored (row, record), rows ascending.
  const std::vector<std::pair<RowIndex, RowRecord>>& rows() const { return rows_; }

 private:
  std::vector<std::pair<RowIndex, RowRecord>> rows_;
};

// The record stored for `row`, or nullptr.
inline const RowRecord* lookup_row_cache(const RowCache& cache, RowIndex row) { return cache.find(row); }

// The full path and folder flag of one selected row.
struct SelectedRecord {
  std::string full_path;
  std::uint8_t is_folder = 0;
  bool operator==(const SelectedRecord&) const = default;
};

// For every selected row below `row_count`, in row order, the full path and
// folder flag of its cached record; nullopt as soon as one selected row has
// no record (it was not drawn in the previous frame).
std::optional<std::vector<SelectedRecord>> collect_selected_records(const RowSelection& selection,
                                                                    RowIndex row_count, const RowCache& cache);

}  // namespace nv
