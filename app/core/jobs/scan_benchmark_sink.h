#pragma once
// Serialising the index in the index.bin layout (index_file_format.h) into a sink that only counts
// bytes: what the scan benchmark times as its save, without touching a disk.
//
// The bytes go through a 1 MiB buffer as a file write would (records 4,096 at
// a time through one buffer, the name order in pieces of 65,536 ids), so the
// time is that of producing the file's bytes. REQUIRES: the read lock.

#include <cstdint>

#include "core/base/result.h"
#include "core/index/index_store.h"
#include "core/index/job_state.h"

namespace nv {

// The byte count, or "cancelled" when stop is raised (tested before each
// piece, and after waiting out a pause before the final flush).
Result<std::uint64_t> serialize_index_to_counting_sink(const IndexStore& store, IndexProgress& progress);

}  // namespace nv
