/*
 * Lower-cases text and strips prefixes byte by byte for the value parsers; bytes of non-ASCII
 * characters pass through unchanged.
 */
#include "core/query/value_text.h"

namespace nv {

std::string to_ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool consume_prefix(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

}  // namespace nv
