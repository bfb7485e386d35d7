#pragma once
// index.bin: the whole in-memory index on disk, so the next start can search
// at once instead of scanning again. The layout is in FORMAT.md beside this
// file: the name pools byte for byte, the 34-byte records in id order and the
// name order, with no checksum; the loader validates every count, reference
// and parent instead. It writes "IFX4" and reads "IFX4", "IFX3" and "IFX2".
//
// Threads: save_index_file() reads the store, so its caller holds the
// SharedIndex read lock for the whole call (save_shared_index_file() does that
// for you, after waiting out a pause). load_index_file() builds a private
// store and takes no lock; any thread.
//
// Errors: every fault of the format is IoError::bad_index() ("bad index
// cache", kind bad_index). Open and read failures pass on as they are; a
// file that ends inside a fixed-size field is "failed to fill whole buffer".
// Anything but a regular file under the name (a FIFO, a device, a folder, a
// link to one) is refused at once, never opened or read: invalid data "not a
// regular file" (read_file.h).
// A count that needs more bytes than the rest of the file holds (entries,
// pools, a pool's length, the name-order length, an old version's block
// length) is a bad file: it is refused before anything is allocated from it.
// A raised `stop` gives "cancelled". A failed or cancelled save leaves neither
// its temporary nor a changed index.bin behind.

#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/index/index_store.h"
#include "core/index/job_state.h"
#include "core/index/shared_index.h"

namespace nv {

// Writes `store` to `path` through a temporary (index.tmp<pid>) renamed over
// it, creating the folder and its missing parents. With a progress record:
// `total` is the file's size, `done` the bytes written so far, and a raised
// `stop` cancels the save. REQUIRES: the read lock on the store.
Result<void> save_index_file(const IndexStore& store, const std::string& path, IndexProgress* progress);

// Waits out a pause of `progress` (if any) without holding the lock, then
// saves under the read lock. "cancelled" when stop is raised in the wait.
Result<void> save_shared_index_file(const SharedIndex& index, const std::string& path, IndexProgress* progress);

// Reads `path` into a new store. With a progress record: `total` is the
// file's length, `done` the bytes read (every 1 MiB), and `phase` becomes 1
// once the records and the name order are read.
//
// After a load: the child lists list children from the largest id down; the
// last name pool has its full capacity for names added later; a name order
// that is not strictly sorted, names an id at or past its sorted_until, or
// misses a live entry below it is rebuilt rather than trusted.
Result<IndexStore> load_index_file(const std::string& path, IndexProgress* progress);

// The same checks over bytes in memory (tests, the fuzz target).
Result<IndexStore> load_index_bytes(std::string_view bytes);

// The exact size of the file save_index_file() writes for `store`.
std::uint64_t index_file_size(const IndexStore& store);

}  // namespace nv
