#pragma once
// How much one server folder listing may hold while it arrives.
//
// A server decides how long a listing is, and one that never ends it would
// fill memory. Every listing of a RemoteSource therefore counts what it has
// received and kept (FolderListingTally) and ends the folder with an error
// past a cap far above real folders: a number of items (lines of an FTP
// listing, entries of an SFTP one) and a number of bytes received. When the
// caller hands in a ListingMemory (a server listing of the index does), what
// the listings in flight keep also counts against the job's memory budget:
// the first listing that would pass it ends with ListingMemory::refused() set.
//
// Threads: a ListingMemory is shared by the listing workers of one server
// listing (atomics; `fits` is called on the workers' threads and must be safe
// there). A FolderListingTally belongs to one listing call on one thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/remote/remote_error.h"

namespace nv {

// What the listings in flight of one server listing keep, in bytes.
class ListingMemory {
 public:
  // `fits` answers whether the job can afford that many bytes in flight.
  explicit ListingMemory(std::function<bool(std::uint64_t in_flight)> fits) : fits_(std::move(fits)) {}

  // Adds `bytes`; false (and refused() from then on) when they do not fit.
  bool reserve(std::uint64_t bytes);
  void release(std::uint64_t bytes) { in_flight_.fetch_sub(bytes); }
  std::uint64_t in_flight() const { return in_flight_.load(); }
  // A listing ended because the job's budget was reached.
  bool refused() const { return refused_.load(); }

 private:
  std::function<bool(std::uint64_t)> fits_;
  std::atomic<std::uint64_t> in_flight_{0};
  std::atomic<bool> refused_{false};
};

// The caps of one folder listing and the shared memory it reports to.
struct ListingLimits {
  std::uint64_t max_items = 1000000;          // items (lines) received
  std::uint64_t max_bytes = 268435456;        // 256 MiB of listing received
  std::shared_ptr<ListingMemory> memory;      // none: no job budget
};

// The count of one folder listing. Reports what it keeps to the limits'
// ListingMemory in steps of 1 MiB and gives all of it back when dropped.
class FolderListingTally {
 public:
  explicit FolderListingTally(const ListingLimits& limits) : limits_(limits) {}
  ~FolderListingTally();
  FolderListingTally(const FolderListingTally&) = delete;
  FolderListingTally& operator=(const FolderListingTally&) = delete;

  // One item received: `received` bytes of it arrived, `kept` bytes of it are
  // held until the listing is handed over (0 when it gave no entry). Gives the
  // error that ends the folder, or nothing to go on.
  std::optional<RemoteError> add(std::uint64_t received, std::uint64_t kept);

 private:
  const ListingLimits& limits_;
  std::uint64_t items_ = 0;
  std::uint64_t received_ = 0;
  std::uint64_t kept_ = 0;
  std::uint64_t reserved_ = 0;
};

// The bytes an entry of `name_bytes` holds in a listing.
std::uint64_t listed_entry_bytes(std::uint64_t name_bytes);

}  // namespace nv
