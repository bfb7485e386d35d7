#pragma once
// SharedIndex: the IndexStore behind one writer-preferring reader-writer lock,
// held by a reference-counted handle by the window, every search request and
// every worker.
//
// Lock discipline: nobody holds the lock while reading a folder from disk,
// waiting for a pause or waiting on a channel. Writers (scan merges, removals,
// installing a name order, replacing the store) take the write lock per batch
// (4096 changes) or per folder and release it between batches so searches run.
// A thread never takes the read lock twice (see rw_lock.h).
//
//   SharedIndex index = make_shared_index();
//   { auto w = index->write(); w->insert_entry_next("/", kNoEntry, true, 0, kMissingTime); }
//   { auto r = index->read();  entry_path(*r, 0); }
//   if (auto r = index->try_read()) { ... }   // the window: skip a frame rather than stall

#include <memory>

#include "core/base/rw_lock.h"
#include "core/index/index_store.h"

namespace nv {

using SharedIndex = std::shared_ptr<RwLocked<IndexStore>>;

// A new empty store behind its lock.
inline SharedIndex make_shared_index(IndexStore store = IndexStore()) {
  return std::make_shared<RwLocked<IndexStore>>(std::move(store));
}

}  // namespace nv
