/*
 * Brings typed texts to one comparable form; both functions return new strings, so no result
 * refers to its argument's memory.
 */
#include "core/search/text_value.h"

#include "core/base/unicode.h"

namespace nv {

std::string normalize_parent_value(std::string_view value) {
  std::string s = to_lower(value);
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string lower_unless_case(std::string_view text, bool case_sensitive) {
  return case_sensitive ? std::string(text) : to_lower(text);
}

}  // namespace nv
