#pragma once
// Matching a Content term: whether the entry's file holds bytes that the term's
// pattern finds. Runs on the search pool threads under the index read lock. A
// term attached to the search worker's ContentReads answers from files read
// outside the lock (content_reads.h); any other term reads the file there,
// one per call.

#include "core/index/entry_record.h"
#include "core/query/query_node.h"

namespace nv {

class IndexStore;

// False for folders, for files that cannot be read, and while the search that
// compiled the term is no longer the current one.
bool match_content_term(const ContentTerm& term, const IndexStore& store, EntryId id);

}  // namespace nv
