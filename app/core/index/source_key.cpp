#include "core/index/source_key.h"

namespace nv {

std::string source_key(std::string_view source) {
  size_t end = source.find_last_not_of('/');
  if (end == std::string_view::npos) return source.empty() ? std::string() : std::string("/");
  return std::string(source.substr(0, end + 1));
}

}  // namespace nv
