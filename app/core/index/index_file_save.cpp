// Writing index.bin (index_file.h).

#include <vector>

#include "core/index/index_file.h"
#include "core/index/index_file_format.h"
#include "core/index/index_file_paths.h"
#include "core/base/fresh_file.h"
#include "core/index/index_file_writer.h"

namespace nv {

namespace {

// Counts go out at a fixed 8 bytes, also where they start as std::size_t, so that the layout does
// not depend on the platform.
Result<void> write_u64(ProgressWriter& w, std::uint64_t v) {
  char buf[8];
  put_le(buf, v);
  return w.write_all(std::string_view(buf, 8));
}

// Layout: the pool count, then each pool as its length and its bytes. index_file_size() adds 8
// bytes per pool for these lengths, so the two must change together.
Result<void> write_pools(ProgressWriter& w, const NamePools& pools) {
  if (auto r = write_u64(w, pools.pool_count()); !r) return r;
  for (std::size_t i = 0; i < pools.pool_count(); ++i) {
    const std::string_view bytes = pools.pool_bytes(i);
    if (auto r = write_u64(w, bytes.size()); !r) return r;
    if (auto r = w.write_all(bytes); !r) return r;
  }
  return {};
}

// Records go out in id order from 0. Batches keep the stop check and the progress update inside
// write_all() to once per batch instead of once per record. The last batch may be short, so the
// length written comes from `out`, not from the size of the buffer.
Result<void> write_records(ProgressWriter& w, const IndexStore& store) {
  std::vector<char> batch(kRecordBatch * kDiskRecordBytes);
  const std::uint64_t total = store.entry_total();
  for (std::uint64_t start = 0; start < total; start += kRecordBatch) {
    const std::uint64_t end = std::min(total, start + kRecordBatch);
    char* out = batch.data();
    for (std::uint64_t id = start; id < end; ++id, out += kDiskRecordBytes)
      encode_disk_record(store.record(static_cast<EntryId>(id)), out);
    if (auto r = w.write_all(std::string_view(batch.data(), out - batch.data())); !r) return r;
  }
  return {};
}

// sorted_until comes before the order's own length, and each id takes 4 bytes. An empty order
// still writes both numbers.
Result<void> write_name_order(ProgressWriter& w, const IndexStore& store) {
  const std::vector<EntryId>& order = store.name_order();
  if (auto r = write_u64(w, store.sorted_until()); !r) return r;
  if (auto r = write_u64(w, order.size()); !r) return r;
  std::vector<char> batch(kOrderBatch * 4);
  for (std::size_t start = 0; start < order.size(); start += kOrderBatch) {
    const std::size_t end = std::min(order.size(), start + kOrderBatch);
    char* out = batch.data();
    for (std::size_t i = start; i < end; ++i, out += 4) put_le<std::uint32_t>(out, order[i]);
    if (auto r = w.write_all(std::string_view(batch.data(), out - batch.data())); !r) return r;
  }
  return {};
}

Result<void> stopped(const IndexProgress* progress) {
  if (progress != nullptr && progress->stop.load()) return fail(IoError::cancelled());
  return {};
}

}  // namespace

// The 36 fixed bytes are the four 8-byte numbers (entry total, pool count, sorted_until, order
// length) and 4 for the magic. With 3 records, an order of 3 ids and pools of 10 and 20 bytes the
// result is 36 + 3 * kDiskRecordBytes + 12 + 18 + 28. A change of the layout must be made here
// too, or `done` will not end at `total`.
std::uint64_t index_file_size(const IndexStore& store) {
  std::uint64_t bytes = 36 + kDiskRecordBytes * store.entry_total() + 4 * std::uint64_t{store.name_order().size()};
  const NamePools& pools = store.pools();
  for (std::size_t i = 0; i < pools.pool_count(); ++i) bytes += 8 + pools.pool_bytes(i).size();
  return bytes;
}

// `path` itself is touched only by commit(), the last step, so a save that fails or is stopped
// before it leaves the earlier index in place.
Result<void> save_index_file(const IndexStore& store, const std::string& path, IndexProgress* progress) {
  if (progress != nullptr) {
    progress->done.store(0);
    progress->total.store(index_file_size(store));
  }
  if (auto r = create_folders(parent_folder(path)); !r) return r;
  if (auto r = stopped(progress); !r) return r;

  // index.tmp<pid> of runs killed while saving; ours is replaced on creation.
  remove_stale_temporaries(parent_folder(path), last_path_component(replace_extension(path, "tmp")), "",
                           /*with_counter=*/false);
  auto file = FreshFile::create(index_temp_path(path));
  if (!file) return fail(file.error());
  // From here every early return destroys `file`, which removes the temporary.
  ProgressWriter w(*file, progress);
  if (auto r = w.write_all(kIndexMagicV4); !r) return r;
  if (auto r = write_u64(w, store.entry_total()); !r) return r;
  if (auto r = write_pools(w, store.pools()); !r) return r;
  if (auto r = write_records(w, store); !r) return r;
  if (auto r = write_name_order(w, store); !r) return r;
  // Last point at which a stop counts: neither flush() nor the commit below looks at it.
  if (auto r = stopped(progress); !r) return r;
  // ProgressWriter has no destructor that flushes; without this call the tail still in its buffer
  // would be missing from the committed file.
  if (auto r = w.flush(); !r) return r;
  return file->commit(path);
}

Result<void> save_shared_index_file(const SharedIndex& index, const std::string& path, IndexProgress* progress) {
  if (progress != nullptr) {
    if (auto r = pause_wait(*progress); !r) return r;
  }
  // The read lock is held until the return, so the total published and the bytes written describe
  // the same state of the index.
  auto store = index->read();
  return save_index_file(*store, path, progress);
}

}  // namespace nv
