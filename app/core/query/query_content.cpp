#include "core/query/query_content.h"

#include "core/index/entry_names.h"
#include "core/index/index_store.h"
#include "core/query/content_reads.h"
#include "core/query/content_term.h"

namespace nv {

bool match_content_term(const ContentTerm& term, const IndexStore& store, EntryId id) {
  const EntryRecord& record = store.record(id);
  if (term.reads != nullptr) {
    if (!content_term_may_read(term, record.folder(), record.size)) return false;
    return term.reads->answer(term, store, id);
  }
  return content_term_matches(term, record.folder(), record.size, [&] { return entry_path(store, id); });
}

}  // namespace nv
