/*
 * Walks the store front to back and copies each section into CountingWriter, whose full buffer is
 * counted and then reused. Variable-length sections are preceded by their sizes, and records and
 * ids are encoded in batches first. Any failed write ends the whole run with its error, so a count
 * is returned only for a complete serialisation.
 */
#include "core/jobs/scan_benchmark_sink.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "core/index/index_file_bytes.h"
#include "core/index/index_file_format.h"

namespace nv {
namespace {

constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

// A 1 MiB buffer whose flushes only count.
class CountingWriter {
 public:
  explicit CountingWriter(IndexProgress& p) : progress_(p), buffer_(new char[kBufferBytes]) {}

  // The stop flag is tested once per call, not per chunk. With an empty buffer, 2.5 MiB goes in as
  // 1, 1 and 0.5 MiB with two flushes between, and the last half stays buffered.
  Result<void> write_all(std::string_view bytes) {
    if (progress_.stop) return fail(IoError::cancelled());
    while (!bytes.empty()) {
      // Flushing a full buffer first leaves room for at least one byte, so each round makes
      // progress.
      if (used_ == kBufferBytes) flush();
      const std::size_t n = std::min(bytes.size(), kBufferBytes - used_);
      std::memcpy(buffer_.get() + used_, bytes.data(), n);
      used_ += n;
      bytes.remove_prefix(n);
    }
    return {};
  }
  void flush() {
    // A real sink would write here; keep the compiler from dropping the copy.
    if (used_ != 0) checksum_ = checksum_ + static_cast<unsigned char>(buffer_[used_ - 1]);
    written_ += used_;
    used_ = 0;
  }
  // Leaves out what is still buffered, so it is the full total only right after a flush.
  std::uint64_t written() const { return written_; }

 private:
  IndexProgress& progress_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::uint64_t written_ = 0;
  volatile unsigned checksum_ = 0;
};

Result<void> write_u64(CountingWriter& w, std::uint64_t v) {
  char buf[8];
  put_le(buf, v);
  return w.write_all(std::string_view(buf, 8));
}

}  // namespace

Result<std::uint64_t> serialize_index_to_counting_sink(const IndexStore& store, IndexProgress& progress) {
  CountingWriter w(progress);
  if (auto r = w.write_all(kIndexMagicV4); !r) return fail(r.error());
  if (auto r = write_u64(w, store.entry_total()); !r) return fail(r.error());
  const NamePools& pools = store.pools();
  if (auto r = write_u64(w, pools.pool_count()); !r) return fail(r.error());
  for (std::size_t i = 0; i < pools.pool_count(); ++i) {
    const std::string_view bytes = pools.pool_bytes(i);
    if (auto r = write_u64(w, bytes.size()); !r) return fail(r.error());
    if (auto r = w.write_all(bytes); !r) return fail(r.error());
  }
  std::vector<char> batch(kRecordBatch * kDiskRecordBytes);
  const std::uint64_t total = store.entry_total();
  // With batches of 4,096, a total of 10,000 gives pieces of 4,096, 4,096 and 1,808 records.
  for (std::uint64_t start = 0; start < total; start += kRecordBatch) {
    const std::uint64_t end = std::min<std::uint64_t>(total, start + kRecordBatch);
    char* out = batch.data();
    for (std::uint64_t id = start; id < end; ++id, out += kDiskRecordBytes)
      encode_disk_record(store.record(static_cast<EntryId>(id)), out);
    // The length comes from where `out` stopped, so a short last batch does not send records left
    // over from the one before.
    if (auto r = w.write_all(std::string_view(batch.data(), out - batch.data())); !r) return fail(r.error());
  }
  const std::vector<EntryId>& order = store.name_order();
  if (auto r = write_u64(w, store.sorted_until()); !r) return fail(r.error());
  if (auto r = write_u64(w, order.size()); !r) return fail(r.error());
  std::vector<char> ids(kOrderBatch * 4);
  for (std::size_t start = 0; start < order.size(); start += kOrderBatch) {
    const std::size_t end = std::min(order.size(), start + kOrderBatch);
    char* out = ids.data();
    for (std::size_t i = start; i < end; ++i, out += 4) put_le<std::uint32_t>(out, order[i]);
    if (auto r = w.write_all(std::string_view(ids.data(), out - ids.data())); !r) return fail(r.error());
  }
  if (auto r = pause_wait(progress); !r) return fail(r.error());
  // Without this the tail would go uncounted, and an index of 1 MiB or less would give 0.
  w.flush();
  return w.written();
}

}  // namespace nv
