/*
 * Lower-cases a folder path, then strips trailing slashes and returns an owned string.
 */
#include "core/values/parent_value.h"

#include "core/base/paths.h"
#include "core/base/unicode.h"

namespace nv {

std::string normalize_parent_value(std::string_view value) {
  return std::string(trim_trailing_slashes(to_lower(value)));
}

}  // namespace nv
