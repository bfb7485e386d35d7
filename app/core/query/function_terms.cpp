#include "core/query/function_terms.h"

#include "core/content/content_encoding.h"
#include "core/query/content_term.h"
#include "core/query/query_text_term.h"
#include "core/values/date_value.h"
#include "core/values/length_value.h"
#include "core/values/parent_value.h"
#include "core/values/size_value.h"

namespace nv {

std::optional<QueryNode> parse_value_function(std::string_view key, std::string_view value, const TermFlags& flags) {
  NodeFlags nf = node_flags_from(flags);
  if (key == "size") {
    auto cmp = parse_size_filter(value);
    return cmp ? QueryNode(SizeTerm{nf, *cmp}) : QueryNode(InvalidTerm{nf});
  }
  if (key == "dm" || key == "datemodified") {
    auto cmp = parse_date_filter(value);
    return cmp ? QueryNode(DateModifiedTerm{nf, *cmp}) : QueryNode(InvalidTerm{nf});
  }
  if (key == "len") return NameLengthTerm{nf, parse_length_filter(value)};
  if (key == "parent" || key == "infolder") return ParentTerm{nf, normalize_parent_value(value)};
  if (key == "startwith") return StartsWithTerm{nf, lower_unless_case(value, flags.case_sensitive != 0)};
  if (key == "endwith") return EndsWithTerm{nf, lower_unless_case(value, flags.case_sensitive != 0)};
  ContentEncoding encoding = content_key_encoding(key);
  if (encoding != ContentEncoding::NotContent) return build_content_term(value, flags, encoding);
  return std::nullopt;
}

}  // namespace nv
