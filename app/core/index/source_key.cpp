/*
 * Gives differently written source paths one spelling by trimming trailing slashes.
 */
#include "core/index/source_key.h"

#include "core/base/paths.h"

namespace nv {

std::string source_key(std::string_view source) { return std::string(trim_trailing_slashes(source)); }

}  // namespace nv
