#include "core/index/index_file_paths.h"

#include <unistd.h>

#include <fmt/format.h>

namespace nv {

std::string replace_extension(const std::string& path, std::string_view extension) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const std::string_view name = std::string_view(path).substr(name_start);
  std::size_t stem_end = path.size();
  const std::size_t dot = name.find_last_of('.');
  // A leading "." belongs to the name (".bin" has no extension), and so do
  // the names "." and "..".
  if (dot != std::string_view::npos && dot > 0 && name != "..") stem_end = name_start + dot;
  std::string out = path.substr(0, stem_end);
  out += '.';
  out += extension;
  return out;
}

std::string index_temp_path(const std::string& index_path) {
  return replace_extension(index_path, fmt::format("tmp{}", static_cast<long>(::getpid())));
}

}  // namespace nv
