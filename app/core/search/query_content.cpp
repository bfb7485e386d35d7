#include "core/search/query_content.h"

namespace nv {

// Content terms are not compiled yet (their key parses to an Invalid term), so
// none reaches here; the file reader comes with them.
bool match_content_term(const ContentTerm&, const IndexStore&, EntryId) { return false; }

}  // namespace nv
