#include "core/query/parent_value.h"

#include "core/base/unicode.h"

namespace nv {

std::string normalize_parent_value(std::string_view value) {
  std::string s = to_lower(value);
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace nv
