// Reading index.bin (index_file.h). Every count is checked against the bytes
// that remain before anything is allocated from it, every record's parent and
// name references are checked before the store is handed out, and the name
// order read from the file is checked before it is trusted.
//
// "IFX4" is read straight into its final places (pools, record table, name
// order), section by section, each section by many threads at once: a thread
// reads a piece and checks it while it is fresh in its cache (a pool's UTF-8;
// a chunk of 65,536 records turned from the file's layout into the store's,
// parents and name references checked, the name filter filled). Reading in
// parallel also spreads the cost of the new memory's first touch. What is
// left after the last byte is the name order check and the child links,
// which run side by side.

#include <algorithm>
#include <atomic>
#include <bit>
#include <compare>
#include <cstring>
#include <memory>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/parallel_invoke.h>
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

// Only asks the processor to fetch the lower-cased name of an entry.
void prefetch_lower_name(const IndexStore& s, EntryId id) {
  const EntryRecord& r = s.record(id);
  if (r.lower_len != 0 && string_ref_is_valid(s, r.lower_ref, r.lower_len))
    __builtin_prefetch(decode_string_ref(s, r.lower_ref, r.lower_len).data());
}

// The first 16 bytes of a lower-cased name, zero-padded, as two big-endian
// numbers. Comparing two of these orders names as their bytes do whenever
// they differ (padding with 0 sorts a shorter name first, as the order
// wants), so the name order check reads the names themselves only for the
// few neighbours that share 16 bytes.
// No default values: the loader's table of keys is left unset until each
// chunk's thread writes its own.
struct NameKey {
  std::uint64_t high;
  std::uint64_t low;
  auto operator<=>(const NameKey&) const = default;
};

NameKey name_key(std::string_view name) {
  char bytes[16] = {};
  if (!name.empty()) std::memcpy(bytes, name.data(), std::min<std::size_t>(name.size(), 16));
  std::uint64_t high, low;
  std::memcpy(&high, bytes, 8);
  std::memcpy(&low, bytes + 8, 8);
  if constexpr (std::endian::native == std::endian::little) {
    high = __builtin_bswap64(high);
    low = __builtin_bswap64(low);
  }
  return {high, low};
}

// The first error of the threads that read one section.
class FirstError {
 public:
  void keep(IoError e) {
    std::lock_guard lock(mutex_);
    if (!error_) error_ = std::move(e);
  }
  std::optional<IoError> take() {
    std::lock_guard lock(mutex_);
    return std::move(error_);
  }

 private:
  std::mutex mutex_;
  std::optional<IoError> error_;
};

bool has_sigma(std::string_view bytes) {
  static constexpr std::string_view kCapitalSigma = "\xCE\xA3";
  static constexpr std::string_view kFinalSigma = "\xCF\x82";
  return bytes.find(kCapitalSigma) != std::string_view::npos || bytes.find(kFinalSigma) != std::string_view::npos;
}

class Loader {
 public:
  Loader(IndexFileReader& in, IndexProgress* progress) : in_(in), progress_(progress) {}

  Result<IndexStore> run() {
    Result<OrderRead> order = read_all();
    if (!order) return fail(order.error());

    if (any_sigma_.load() && !relower_names()) return bad();
    // The old versions' records, and names lowered again, have no keys yet
    // or stale ones.
    if (!fast_records_ || any_sigma_.load()) fill_keys_of_all();

    if (progress_ != nullptr) progress_->phase.store(1);
    bool sound = false;
    if (!fast_records_) {
      store_.finish_loading(std::move(order->order), order->sorted_until);
      sound = name_order_is_sound();
    } else {
      store_.install_name_order(std::move(order->order), order->sorted_until);
      tbb::parallel_invoke([&] { store_.finish_loading_links(); }, [&] { sound = name_order_is_sound(); });
    }
    keys_.reset();
    tags_.reset();
    live_.clear();
    if (!sound) refresh_name_order(store_);
    return std::move(store_);
  }

 private:
  Result<OrderRead> read_all() {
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
      for (std::size_t i = 0; i < store_.pools().pool_count(); ++i)
        if (has_sigma(store_.pools().pool_bytes(i))) any_sigma_.store(true);
    }
    auto order = read_name_order(version, *n);
    if (!order) return fail(order.error());
    if (auto r = in_.finish(); !r) return fail(r.error());
    return order;
  }

  // Files written before names were lower-cased character by character hold
  // other lower-cased forms for names with a capital or final sigma (a
  // word-final Σ gave ς, and ς stayed ς; both now give σ). Such names are
  // lowered again, so that an old file never mixes the two forms; the name
  // order check that follows rebuilds an order they upset. Only names holding
  // Σ or ς can differ, and it runs only when some pool holds either byte pair
  // (any_sigma_). False when a lowered name cannot be interned.
  bool relower_names() {
    const std::uint64_t n = store_.entry_total();
    for (std::uint64_t i = 0; i < n; ++i) {
      const auto id = static_cast<EntryId>(i);
      const EntryRecord r = store_.record(id);
      const std::string_view name = decode_string_ref(store_, r.name_ref, r.name_len);
      if (!has_sigma(name)) continue;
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

  // The pool lengths are read one by one from their places, then the pools
  // themselves in parallel.
  Result<void> read_pools() {
    auto p = read_u64(in_);
    if (!p) return fail(p.error());
    if (*p > kMaxIndexPools || !fits(in_, *p, 8)) return bad();
    struct Piece {
      char* dst;
      std::uint64_t len;
      std::uint64_t offset;
    };
    std::vector<Piece> pieces;
    std::uint64_t at = in_.position();
    for (std::uint64_t i = 0; i < *p; ++i) {
      char length[8];
      if (auto r = in_.read_at(length, 8, at); !r) return r;
      at += 8;
      auto len = get_le<std::uint64_t>(length);
      if (len > kMaxIndexPoolBytes || len > in_.size() - at) return bad();
      // The last pool keeps room for names added after the load; without it
      // every session would open a new pool for its first new name, and after
      // enough sessions the pools would run out.
      const bool last = i + 1 == *p;
      auto pool = store_.add_loaded_pool(len, last ? kMaxIndexPoolBytes : len);
      if (!pool) return bad();
      pieces.push_back(Piece{pool->data(), len, at});
      at += len;
    }
    // The pools' bytes never move, whatever is added to the store later.
    std::atomic<bool> faulty{false};
    FirstError error;
    tbb::parallel_for(std::size_t{0}, pieces.size(), [&](std::size_t i) {
      const Piece& piece = pieces[i];
      if (auto r = in_.read_at(piece.dst, piece.len, piece.offset); !r) return error.keep(r.error());
      const std::string_view bytes(piece.dst, piece.len);
      if (!is_valid_utf8(bytes)) faulty.store(true);
      if (has_sigma(bytes)) any_sigma_.store(true);
    });
    if (faulty.load()) return bad();
    if (auto e = error.take()) return fail(*e);
    return in_.skip(at - in_.position());
  }

  // Each chunk of the record table is read in one piece and checked by the
  // thread that read it. The pools are all read by now and no more are added
  // until the load ends, so the checks may read them.
  Result<void> read_records(std::uint64_t n) {
    if (!fits(in_, n, kDiskRecordBytes)) return bad();
    static_assert(sizeof(EntryRecord) == kDiskRecordBytes);
    fast_records_ = true;
    store_.resize_loaded_records(n);
    make_keys(n);
    const std::uint64_t base = in_.position();
    FirstError error;
    tbb::parallel_for(std::size_t{0}, store_.loaded_chunk_count(), [&](std::size_t c) {
      if (faulty_.load(std::memory_order_relaxed)) return;
      const std::span<EntryRecord> chunk = store_.loaded_records(c);
      const std::uint64_t first = std::uint64_t{c} << 16;
      if (auto r = in_.read_at(reinterpret_cast<char*>(chunk.data()), chunk.size_bytes(), base + first * kDiskRecordBytes);
          !r)
        return error.keep(r.error());
      check_record_chunk(first, chunk);
    });
    if (faulty_.load()) return bad();
    if (auto e = error.take()) return fail(*e);
    return in_.skip(n * kDiskRecordBytes);
  }

  // Turns records from the file's layout into the store's in place, checks
  // parents and name references, and adds the lower-cased names to the
  // name filter. Sets faulty_ at the first bad record.
  void check_record_chunk(std::uint64_t first, std::span<EntryRecord> chunk) {
    const NamePools& pools = store_.pools();
    for (std::size_t j = 0; j < chunk.size(); ++j) {
      const std::uint64_t id = first + j;
      // Fetch a name 8 records ahead (the lower-cased name's reference lies
      // where the store's layout has it too); the first touch of the names
      // is what the checks wait for.
      if (j + 8 < chunk.size()) {
        const StringRef ahead = get_le<std::uint32_t>(reinterpret_cast<const char*>(&chunk[j + 8]) + disk_record::lower_ref);
        if ((ahead >> kStringRefOffsetBits) < pools.pool_count()) {
          const std::span<const char> room = pools.pool_room(ahead >> kStringRefOffsetBits);
          if ((ahead & kStringRefOffsetMask) < room.size()) __builtin_prefetch(room.data() + (ahead & kStringRefOffsetMask));
        }
      }
      const EntryRecord r = decode_disk_record(reinterpret_cast<const char*>(&chunk[j]), /*with_removed=*/true);
      if ((r.parent != kNoEntry && r.parent >= id) || !pools.is_valid(r.name_ref, r.name_len) ||
          !pools.is_valid(r.lower_ref, r.lower_len)) {
        faulty_.store(true);
        return;
      }
      chunk[j] = r;
      if (r.lower_len >= 3)
        add_trigram_bits(store_.loaded_filter_block(id >> NameFilter::kBlockIdBits),
                         pools.decode(r.lower_ref, r.lower_len));
    }
    fill_keys(first, chunk.size());
  }

  // The name keys and live bits of ids [first, first + count), for the name
  // order check. `first` is a multiple of 65,536, so distinct calls write
  // distinct words of live_.
  void fill_keys(std::uint64_t first, std::uint64_t count) {
    for (std::uint64_t i = first; i < first + count; ++i) {
      const EntryRecord& r = store_.record(static_cast<EntryId>(i));
      keys_[i] = name_key(decode_string_ref(store_, r.lower_ref, r.lower_len));
      const bool own_lower = r.name_ref == r.lower_ref && r.name_len == r.lower_len;
      tags_[i] = own_lower && r.lower_len <= 16 ? static_cast<std::uint8_t>(r.lower_len + 1) : 0;
      if (r.live()) live_[i >> 6] |= std::uint64_t{1} << (i & 63);
    }
  }

  void fill_keys_of_all() {
    const std::uint64_t n = store_.entry_total();
    make_keys(n);
    tbb::parallel_for(std::uint64_t{0}, (n + 65535) >> 16, [&](std::uint64_t c) {
      fill_keys(c << 16, std::min<std::uint64_t>(65536, n - (c << 16)));
    });
  }

  // Room for the keys of n ids (set by fill_keys(), each by its own chunk's
  // thread, so nothing is written twice) and their live bits.
  void make_keys(std::uint64_t n) {
    keys_ = std::make_unique_for_overwrite<NameKey[]>(n);
    tags_ = std::make_unique_for_overwrite<std::uint8_t[]>(n);
    live_.assign((n + 63) / 64, 0);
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
    // Pieces of 256 Ki ids, each read and checked for ids below the total.
    constexpr std::uint64_t kPiece = std::uint64_t{1} << 18;
    const std::uint64_t base = in_.position();
    std::atomic<bool> faulty{false};
    FirstError error;
    tbb::parallel_for(std::uint64_t{0}, (k + kPiece - 1) / kPiece, [&](std::uint64_t p) {
      const std::uint64_t first = p * kPiece;
      const std::uint64_t count = std::min(kPiece, k - first);
      EntryId* ids = out.order.data() + first;
      if (auto r = in_.read_at(reinterpret_cast<char*>(ids), count * 4, base + first * 4); !r)
        return error.keep(r.error());
      EntryId high = 0;
      for (std::uint64_t i = 0; i < count; ++i) {
        if constexpr (std::endian::native != std::endian::little)
          ids[i] = get_le<std::uint32_t>(reinterpret_cast<const char*>(&ids[i]));
        high = std::max(high, ids[i]);
      }
      if (high >= n) faulty.store(true);
    });
    if (faulty.load()) return bad();
    if (auto e = error.take()) return fail(*e);
    if (auto r = in_.skip(k * 4); !r) return fail(r.error());
    return out;
  }

  // A name order can be trusted when it holds every live entry below its
  // sorted_until and nothing else, strictly sorted (which also rules out
  // duplicates). Anything less would hide entries from searches that use
  // it, or show them twice; such an order is rebuilt instead.
  // REQUIRES: every id of the order is below the entry total; keys_ and
  // live_ filled for every id.
  bool name_order_is_sound() const {
    const std::vector<EntryId>& order = store_.name_order();
    const std::uint64_t until = store_.sorted_until();
    const NameKey* keys = keys_.get();
    const std::uint8_t* tags = tags_.get();
    const std::uint64_t* live = live_.data();
    constexpr std::uint64_t kBlock = 16384;
    std::atomic<bool> ok{true};
    const std::uint64_t live_in_order = tbb::parallel_reduce(
        tbb::blocked_range<std::uint64_t>(0, order.size(), kBlock), std::uint64_t{0},
        [&](const tbb::blocked_range<std::uint64_t>& r, std::uint64_t count) {
          // Each id is compared with the one before it, the first of the
          // range with the last of the range before. Neighbours with equal
          // keys are compared by name afterwards, all in one go, so that
          // their records and names can be fetched ahead.
          std::vector<std::uint64_t> ties;
          EntryId prev = r.begin() > 0 ? order[r.begin() - 1] : kNoEntry;
          for (std::uint64_t i = r.begin(); i != r.end(); ++i) {
            // The ids jump about the keys: fetch 16 steps ahead.
            if (i + 16 < order.size()) {
              __builtin_prefetch(&keys[order[i + 16]]);
              __builtin_prefetch(&tags[order[i + 16]]);
            }
            const EntryId id = order[i];
            if (id >= until) return ok.store(false, std::memory_order_relaxed), count;
            if (prev != kNoEntry) {
              const std::strong_ordering c = keys[prev] <=> keys[id];
              if (c > 0) return ok.store(false, std::memory_order_relaxed), count;
              if (c == 0) {
                // Equal keys of two whole names of one length, each its own
                // lower-cased form: the same name, ordered by id.
                if (tags[prev] == 0 || tags[prev] != tags[id]) {
                  ties.push_back(i);
                } else if (prev >= id) {
                  return ok.store(false, std::memory_order_relaxed), count;
                }
              }
            }
            count += (live[id >> 6] >> (id & 63)) & 1;
            prev = id;
          }
          for (std::size_t t = 0; t < ties.size(); ++t) {
            if (t + 8 < ties.size()) {
              __builtin_prefetch(&store_.record(order[ties[t + 8]]));
              __builtin_prefetch(&store_.record(order[ties[t + 8] - 1]));
            }
            if (t + 4 < ties.size()) {
              prefetch_lower_name(store_, order[ties[t + 4]]);
              prefetch_lower_name(store_, order[ties[t + 4] - 1]);
            }
            if (!name_order_less(store_, order[ties[t] - 1], order[ties[t]]))
              return ok.store(false, std::memory_order_relaxed), count;
          }
          return count;
        },
        std::plus<>());
    if (!ok.load()) return false;
    const std::uint64_t live_below = tbb::parallel_reduce(
        tbb::blocked_range<std::uint64_t>(0, (until + 63) / 64, 1024), std::uint64_t{0},
        [&](const tbb::blocked_range<std::uint64_t>& r, std::uint64_t count) {
          for (std::uint64_t w = r.begin(); w != r.end(); ++w) {
            std::uint64_t bits = live[w];
            if ((w + 1) * 64 > until) bits &= (std::uint64_t{1} << (until & 63)) - 1;
            count += static_cast<std::uint64_t>(std::popcount(bits));
          }
          return count;
        },
        std::plus<>());
    return live_in_order == live_below;
  }

  IndexFileReader& in_;
  IndexProgress* progress_;
  IndexStore store_;
  std::atomic<bool> faulty_{false};     // a check of a record chunk found a bad record
  std::atomic<bool> any_sigma_{false};  // some pool holds Σ or ς
  bool fast_records_ = false;           // the records came through read_records()
  // For the name order check: each id's NameKey; a tag that is its
  // lower-cased name's length + 1 when the key holds that name whole (at most
  // 16 bytes) and the name is its own lower-cased form, else 0; and a bit
  // per id, set when it is live. 17 bytes and a bit an entry while the file
  // loads.
  std::unique_ptr<NameKey[]> keys_;
  std::unique_ptr<std::uint8_t[]> tags_;
  std::vector<std::uint64_t> live_;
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
