/*
 * Counts what a folder listing receives and keeps, and ends it with an error past its own caps or
 * the shared memory budget. Each tally reserves from the shared account ahead of need and returns
 * the total in its destructor.
 */
#include "core/remote/listing_limits.h"

#include <string>

#include "core/base/translate.h"
#include "core/remote/remote_source.h"

namespace nv {

namespace {

constexpr std::uint64_t kReserveStep = 1048576;

}  // namespace

bool ListingMemory::reserve(std::uint64_t bytes) {
  // fetch_add gives the value before the addition, so adding `bytes` again yields a total that
  // includes this request. A refused request stays counted until it is released.
  const std::uint64_t total = in_flight_.fetch_add(bytes) + bytes;
  if (fits_ && !fits_(total)) {
    refused_ = true;
    return false;
  }
  return true;
}

FolderListingTally::~FolderListingTally() {
  if (limits_.memory && reserved_ != 0) limits_.memory->release(reserved_);
}

std::optional<RemoteError> FolderListingTally::add(std::uint64_t received, std::uint64_t kept) {
  ++items_;
  received_ += received;
  kept_ += kept;
  if (items_ > limits_.max_items || received_ > limits_.max_bytes) {
    const std::string count = std::to_string(limits_.max_items);
    const std::string mb = std::to_string(limits_.max_bytes / 1048576);
    return RemoteError::server_error(translate_format(
        "the folder's listing is too long (more than {count} items or {mb} MB); it was not listed",
        {{"count", count}, {"mb", mb}}));
  }
  if (limits_.memory && kept_ > reserved_) {
    // Reserves at least 1 MiB: the first 100 kept bytes reserve 1048576, and the next request
    // comes only once more than that is kept.
    const std::uint64_t step = kept_ - reserved_ < kReserveStep ? kReserveStep : kept_ - reserved_;
    // Counted before the outcome is known, so the destructor also returns a refused step.
    reserved_ += step;
    if (!limits_.memory->reserve(step))
      return RemoteError::server_error(translate_format("the listing reached the memory limit of indexing", {}));
  }
  return std::nullopt;
}

std::uint64_t listed_entry_bytes(std::uint64_t name_bytes) { return sizeof(RemoteEntry) + name_bytes; }

}  // namespace nv
