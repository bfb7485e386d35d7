/*
 * Turns one word of a query into a node by testing in a fixed order: empty text, the regex switch,
 * then wildcard or substring. The first case that fits returns, so an expression is neither
 * lower-cased nor searched for a slash.
 */
#include "core/query/query_text_term.h"

#include <re2/re2.h>

#include "core/base/unicode.h"

namespace nv {

std::string lower_unless_case(std::string_view text, bool case_sensitive) {
  return case_sensitive ? std::string(text) : to_lower(text);
}

namespace {

std::u32string scalar_values(std::string_view text) {
  std::u32string out;
  // Each decoded character takes at least one byte, so the loop never outgrows this.
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) out.push_back(decode_utf8(text, pos));
  return out;
}

QueryNode build_regex_term(std::string_view text, const TermFlags& flags) {
  RE2::Options options;
  options.set_case_sensitive(flags.case_sensitive != 0);
  // A half-typed expression is normal while the user types; no log line for it.
  options.set_log_errors(false);
  auto re = std::make_shared<const RE2>(re2::StringPiece(text.data(), text.size()), options);
  if (!re->ok()) return InvalidTerm{node_flags_from(flags)};
  return RegexTerm{node_flags_from(flags), std::move(re)};
}

}  // namespace

QueryNode build_text_term(std::string_view text, const TermFlags& flags) {
  if (text.empty()) return EmptyTextTerm{node_flags_from(flags)};
  if (flags.regex) return build_regex_term(text, flags);

  NodeFlags node = node_flags_from(flags);
  // Only switches path matching on; a path flag that node_flags_from already set stays set.
  if (text.find('/') != std::string_view::npos) node.path = 1;
  std::string t = lower_unless_case(text, flags.case_sensitive != 0);
  if (flags.whole_file_name || t.find_first_of("*?") != std::string::npos)
    return WildcardTerm{node, scalar_values(t)};
  return SubstringTerm{node, std::move(t)};
}

}  // namespace nv
