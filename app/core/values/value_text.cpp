/*
 * Drops a prefix from the caller's view, which a mismatch leaves unchanged.
 */
#include "core/values/value_text.h"

namespace nv {

bool consume_prefix(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

}  // namespace nv
