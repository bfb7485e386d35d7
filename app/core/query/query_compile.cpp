#include "core/query/query_compile.h"

#include <vector>

#include "core/query/filter_preset.h"
#include "core/query/query_folding.h"
#include "core/query/query_parser.h"

namespace nv {

QueryNode compile_query(std::string_view text, std::uint64_t filter_index, const MatchOptions& options,
                        bool fold) {
  TermFlags flags{.case_sensitive = options.case_sensitive,
                  .whole_word = options.whole_word,
                  .path = options.path,
                  .regex = options.regex};
  QueryNode query = parse_query_text(text, flags);

  std::string_view preset_text = filter_preset_query(filter_index);
  if (!preset_text.empty()) {
    QueryNode preset = parse_query_text(preset_text, TermFlags{});
    if (query.kind() == QueryNodeKind::EmptyQuery) {
      query = std::move(preset);
    } else {
      std::vector<QueryNode> both;
      both.push_back(std::move(preset));
      both.push_back(std::move(query));
      query = make_and(std::move(both));
    }
  }
  if (fold) fold_query_terms(query);
  return query;
}

}  // namespace nv
