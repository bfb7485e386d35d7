#pragma once
// The scan's saves as files: index.bin, index.key and index.sources beside it
// after every target, the covered roots read back from index.sources, and the
// journal side file after every successful save.
//
// Threads: the storage's functions run on the scan's calling thread, between
// targets; `save` is called with the index's read lock held.

#include <string>

#include "core/index/journal_step.h"
#include "core/scan/scan_job.h"

namespace nv {

// Storage for the index at `index_path` built for `key_text`. The progress
// record (may be null) shows the save of index.bin as `done` of `total` bytes
// and cancels it with `stop`; a failed journal write puts "Could not save
// journal position: {e}" into its save_error. An empty journal step writes no
// journal.
ScanStorage index_file_storage(std::string index_path, std::string key_text, IndexProgress* progress,
                               JournalStep journal);

}  // namespace nv
