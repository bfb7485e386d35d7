#pragma once
// save_index_job: the one routine the background saves (index thread, save
// thread, change check, exclusion update, the final save at exit) use to bring
// the name order up to date and write index.bin with all its side files, in
// this order:
//
//  1. the folder of the index path, with its missing parents;
//  2. the roots recorded in index.sources, read now while they still describe
//     the index.bin about to be replaced;
//  3. phase 2: when the name order is stale (sorted_until below the entry
//     total), a new one is built under the read lock and installed under the
//     write lock, held only for the assignment;
//  4. phase 3: index.bin, under the read lock;
//  5. index.key;
//  6. index.sources with the roots of step 2, only when step 2 found a valid
//     file (otherwise it is not written);
//  7. the journal side file (the journal step; empty: none);
//  8. `finished` of the progress record.
//
// A failed step ends the job with its error: the later files are not written,
// the ones written so far stay, and `finished` stays unset. A pause is waited
// out before each read lock is taken, never while holding it; once index.bin
// is being written only `stop` ends the job ("cancelled"). The job reports
// nothing itself: its caller turns an error into the notice or save_error it
// shows.
//
// Threads: runs on the caller's thread (a background worker); takes the
// SharedIndex locks itself, so the caller must hold none.

#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/index/job_state.h"
#include "core/index/journal_step.h"
#include "core/index/shared_index.h"

namespace nv {

Result<void> save_index_job(const SharedIndex& index, const std::string& index_path, std::string_view key_text,
                            IndexProgress& progress, const JournalStep& journal);

}  // namespace nv
