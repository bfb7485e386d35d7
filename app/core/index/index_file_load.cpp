// Reading index.bin (index_file.h). Every count is checked against the bytes
// that remain before anything is allocated from it, every record's parent and
// name references are checked before the record joins the store, and the
// name order read from the file is checked before it is trusted.

#include <atomic>
#include <string>
#include <vector>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/parallel_reduce.h>

#include "core/base/unicode.h"
#include "core/index/index_file.h"
#include "core/index/index_file_format.h"
#include "core/index/index_file_reader.h"
#include "core/index/name_order.h"

namespace nv {

namespace {

std::unexpected<IoError> bad() { return fail(IoError::bad_index()); }

Result<std::uint64_t> read_u64(IndexFileReader& in) {
  auto bytes = in.next(8);
  if (!bytes) return fail(bytes.error());
  return get_le<std::uint64_t>(bytes->data());
}

// Whether `count` items of `item_bytes` each can still come from the file.
bool fits(const IndexFileReader& in, std::uint64_t count, std::uint64_t item_bytes) {
  return count <= in.remaining() / item_bytes;
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Whether [offset, offset + len) lies inside `block` and begins and ends on
// character boundaries; length 0 is the empty text whatever the offset.
bool block_range_is_valid(std::string_view block, std::uint32_t offset, std::uint32_t len) {
  if (len == 0) return true;
  if (std::uint64_t{offset} + len > block.size()) return false;
  if (is_continuation(block[offset])) return false;
  if (offset + len < block.size() && is_continuation(block[offset + len])) return false;
  return true;
}

// The name order as read: ids below the entry total, nothing else checked yet.
struct OrderRead {
  std::vector<EntryId> order;
  std::uint64_t sorted_until = 0;
};

// Only asks the processor to fetch; reads nothing the bounds checks have not
// cleared. The ids of a name order read from the file are below the total.
void prefetch_record(const IndexStore& s, EntryId id) {
  if (id < s.entry_total()) __builtin_prefetch(&s.record(id));
}

void prefetch_lower_name(const IndexStore& s, EntryId id) {
  if (id >= s.entry_total()) return;
  const EntryRecord& r = s.record(id);
  const StringRef ref = r.lower_ref;
  const std::uint32_t pool = ref >> kStringRefOffsetBits;
  if (r.lower_len == 0 || pool >= s.pools().pool_count()) return;
  const std::string_view bytes = s.pools().pool_bytes(pool);
  const std::uint32_t offset = ref & kStringRefOffsetMask;
  if (offset < bytes.size()) __builtin_prefetch(bytes.data() + offset);
}

class Loader {
 public:
  Loader(IndexFileReader& in, IndexProgress* progress) : in_(in), progress_(progress) {}

  Result<IndexStore> run() {
    auto magic = in_.next(4);
    if (!magic) return fail(magic.error());
    const std::string_view m = *magic;
    if (m.substr(0, 3) != "IFX" || m[3] < '2' || m[3] > '4') return bad();
    const int version = m[3] - '0';
    auto n = read_u64(in_);
    if (!n) return fail(n.error());
    if (*n >= kMaxIndexEntries) return bad();

    if (version == 4) {
      if (auto r = read_pools(); !r) return fail(r.error());
      if (auto r = read_records(*n); !r) return fail(r.error());
    } else {
      if (auto r = read_old_names(version, *n); !r) return fail(r.error());
    }
    auto order = read_name_order(version, *n);
    if (!order) return fail(order.error());
    if (auto r = in_.finish(); !r) return fail(r.error());

    if (!relower_names()) return bad();

    if (progress_ != nullptr) progress_->phase.store(1);
    store_.finish_loading(std::move(order->order), order->sorted_until);
    if (!name_order_is_sound(store_)) refresh_name_order(store_);
    return std::move(store_);
  }

 private:
  // Files written before names were lower-cased character by character hold
  // other lower-cased forms for names with a capital or final sigma (a
  // word-final Σ gave ς, and ς stayed ς; both now give σ). Such names are
  // lowered again, so that an old file never mixes the two forms; the name
  // order check that follows rebuilds an order they upset. Only names holding
  // Σ or ς can differ, and pools without either byte pair skip the walk.
  // False when a lowered name cannot be interned.
  bool relower_names() {
    static constexpr std::string_view kCapitalSigma = "\xCE\xA3";
    static constexpr std::string_view kFinalSigma = "\xCF\x82";
    const NamePools& pools = store_.pools();
    bool any = false;
    for (std::size_t i = 0; i < pools.pool_count() && !any; ++i) {
      const std::string_view bytes = pools.pool_bytes(i);
      any = bytes.find(kCapitalSigma) != std::string_view::npos || bytes.find(kFinalSigma) != std::string_view::npos;
    }
    if (!any) return true;
    const std::uint64_t n = store_.entry_total();
    for (std::uint64_t i = 0; i < n; ++i) {
      const auto id = static_cast<EntryId>(i);
      const EntryRecord r = store_.record(id);
      const std::string_view name = decode_string_ref(store_, r.name_ref, r.name_len);
      if (name.find(kCapitalSigma) == std::string_view::npos && name.find(kFinalSigma) == std::string_view::npos)
        continue;
      const std::string lower = lower_cased_name(name);
      if (lower == decode_string_ref(store_, r.lower_ref, r.lower_len)) continue;
      if (lower == name) {
        store_.set_loaded_lower(id, r.name_ref, r.name_len);
        continue;
      }
      auto ref = store_.intern_name(lower);
      if (!ref) return false;
      store_.set_loaded_lower(id, *ref, static_cast<std::uint16_t>(lower.size()));
    }
    return true;
  }

  Result<void> read_pools() {
    auto p = read_u64(in_);
    if (!p) return fail(p.error());
    if (*p > kMaxIndexPools || !fits(in_, *p, 8)) return bad();
    for (std::uint64_t i = 0; i < *p; ++i) {
      auto len = read_u64(in_);
      if (!len) return fail(len.error());
      if (*len > kMaxIndexPoolBytes || *len > in_.remaining()) return bad();
      // The last pool keeps room for names added after the load; without it
      // every session would open a new pool for its first new name, and after
      // enough sessions the pools would run out.
      const bool last = i + 1 == *p;
      auto pool = store_.add_loaded_pool(*len, last ? kMaxIndexPoolBytes : *len);
      if (!pool) return bad();
      if (auto r = in_.read_exact(pool->data(), pool->size()); !r) return r;
      if (!is_valid_utf8(std::string_view(pool->data(), pool->size()))) return bad();
    }
    return {};
  }

  Result<void> read_records(std::uint64_t n) {
    if (!fits(in_, n, kDiskRecordBytes)) return bad();
    for (std::uint64_t start = 0; start < n; start += kRecordBatch) {
      const std::uint64_t count = std::min<std::uint64_t>(kRecordBatch, n - start);
      auto batch = in_.next(count * kDiskRecordBytes);
      if (!batch) return fail(batch.error());
      const char* p = batch->data();
      for (std::uint64_t id = start; id < start + count; ++id, p += kDiskRecordBytes) {
        const EntryRecord r = decode_disk_record(p, /*with_removed=*/true);
        if (r.parent != kNoEntry && r.parent >= id) return bad();
        if (!string_ref_is_valid(store_, r.name_ref, r.name_len) ||
            !string_ref_is_valid(store_, r.lower_ref, r.lower_len))
          return bad();
        store_.push_loaded_record(r);
      }
    }
    return {};
  }

  Result<std::string> read_block() {
    auto len = read_u64(in_);
    if (!len) return fail(len.error());
    // No bound in the format but the file itself.
    if (*len > in_.remaining()) return bad();
    std::string block(*len, '\0');
    if (auto r = in_.read_exact(block.data(), block.size()); !r) return fail(r.error());
    if (!is_valid_utf8(block)) return bad();
    return block;
  }

  // "IFX3" and "IFX2": two name blocks, records whose references are offsets
  // into them; every name is interned into new pools.
  Result<void> read_old_names(int version, std::uint64_t n) {
    auto names = read_block();
    if (!names) return fail(names.error());
    auto lowers = read_block();
    if (!lowers) return fail(lowers.error());
    const bool with_removed = version == 3;
    const std::size_t record_bytes = with_removed ? kDiskRecordBytes : kDiskRecordBytesV2;
    if (!fits(in_, n, record_bytes)) return bad();
    const std::uint64_t block_bytes = std::uint64_t{names->size()} + lowers->size();
    std::uint64_t interned = 0;
    for (std::uint64_t start = 0; start < n; start += kRecordBatch) {
      const std::uint64_t count = std::min<std::uint64_t>(kRecordBatch, n - start);
      auto batch = in_.next(count * record_bytes);
      if (!batch) return fail(batch.error());
      const char* p = batch->data();
      for (std::uint64_t id = start; id < start + count; ++id, p += record_bytes) {
        EntryRecord r = decode_disk_record(p, with_removed);
        if (r.parent != kNoEntry && r.parent >= id) return bad();
        if (!block_range_is_valid(*names, r.name_ref, r.name_len) ||
            !block_range_is_valid(*lowers, r.lower_ref, r.lower_len))
          return bad();
        const std::string_view name =
            r.name_len == 0 ? std::string_view() : std::string_view(*names).substr(r.name_ref, r.name_len);
        const std::string_view lower =
            r.lower_len == 0 ? std::string_view() : std::string_view(*lowers).substr(r.lower_ref, r.lower_len);
        // Each record's text is copied into the pools, so records that
        // share or overlap one slice of a block would multiply it: a file of
        // a few MiB could claim gigabytes. An old writer gave every name its
        // own bytes, so the copies never need more room than the two blocks.
        interned += name.size() + (lower == name ? 0 : lower.size());
        if (interned > block_bytes) return bad();
        auto name_ref = store_.intern_name(name);
        if (!name_ref) return bad();
        r.name_ref = *name_ref;
        if (lower == name) {
          r.lower_ref = r.name_ref;
        } else {
          auto lower_ref = store_.intern_name(lower);
          if (!lower_ref) return bad();
          r.lower_ref = *lower_ref;
        }
        store_.push_loaded_record(r);
      }
    }
    return {};
  }

  Result<OrderRead> read_name_order(int version, std::uint64_t n) {
    OrderRead out;
    std::uint64_t k = 0;
    if (version == 2) {
      auto flag = in_.next(1);
      if (!flag) return fail(flag.error());
      if ((*flag)[0] != 0) out.sorted_until = k = n;
    } else {
      auto until = read_u64(in_);
      if (!until) return fail(until.error());
      auto count = read_u64(in_);
      if (!count) return fail(count.error());
      if (*until > n || *count > n) return bad();
      out.sorted_until = *until;
      k = *count;
    }
    if (!fits(in_, k, 4)) return bad();
    out.order.resize(k);
    for (std::uint64_t start = 0; start < k; start += kOrderBatch) {
      const std::uint64_t count = std::min<std::uint64_t>(kOrderBatch, k - start);
      auto batch = in_.next(count * 4);
      if (!batch) return fail(batch.error());
      for (std::uint64_t i = 0; i < count; ++i) {
        const EntryId id = get_le<std::uint32_t>(batch->data() + 4 * i);
        if (id >= n) return bad();
        out.order[start + i] = id;
      }
    }
    return out;
  }

  // A name order can be trusted when it holds every live entry below its
  // sorted_until and nothing else, strictly sorted (which also rules out
  // duplicates). Anything less would hide entries from searches that use
  // it, or show them twice; such an order is rebuilt instead.
  static bool name_order_is_sound(const IndexStore& s) {
    const std::vector<EntryId>& order = s.name_order();
    const std::uint64_t until = s.sorted_until();
    constexpr std::uint64_t kBlock = 8192;
    std::atomic<bool> ok{true};
    const std::uint64_t live_in_order = tbb::parallel_reduce(
        tbb::blocked_range<std::uint64_t>(0, order.size(), kBlock), std::uint64_t{0},
        [&](const tbb::blocked_range<std::uint64_t>& r, std::uint64_t live) {
          for (std::uint64_t i = r.begin(); i != r.end() && ok.load(std::memory_order_relaxed); ++i) {
            // The ids jump about the table and the pools: fetch a record 16
            // steps ahead and its name 8 steps ahead, so the comparisons
            // rarely wait for memory.
            if (i + 16 < order.size()) prefetch_record(s, order[i + 16]);
            if (i + 8 < order.size()) prefetch_lower_name(s, order[i + 8]);
            const EntryId id = order[i];
            if (id >= until || (i > 0 && !name_order_less(s, order[i - 1], id))) {
              ok.store(false, std::memory_order_relaxed);
              break;
            }
            live += s.record(id).live();
          }
          return live;
        },
        std::plus<>());
    if (!ok.load()) return false;
    const std::uint64_t live_below = tbb::parallel_reduce(
        tbb::blocked_range<std::uint64_t>(0, until, kBlock), std::uint64_t{0},
        [&](const tbb::blocked_range<std::uint64_t>& r, std::uint64_t live) {
          for (std::uint64_t i = r.begin(); i != r.end(); ++i) live += s.record(static_cast<EntryId>(i)).live();
          return live;
        },
        std::plus<>());
    return live_in_order == live_below;
  }

  IndexFileReader& in_;
  IndexProgress* progress_;
  IndexStore store_;
};

}  // namespace

Result<IndexStore> load_index_file(const std::string& path, IndexProgress* progress) {
  auto in = IndexFileReader::open(path, progress);
  if (!in) return fail(in.error());
  return Loader(*in, progress).run();
}

Result<IndexStore> load_index_bytes(std::string_view bytes) {
  IndexFileReader in = IndexFileReader::over_bytes(bytes);
  return Loader(in, nullptr).run();
}

}  // namespace nv
