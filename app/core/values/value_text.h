#pragma once
// Small text steps shared by the value parsers of the query functions.
//
// Thread safety: pure functions.

#include <string>
#include <string_view>

#include "core/base/paths.h"
#include "core/base/text.h"  // trim_white_space and to_ascii_lower, shared with the settings texts

namespace nv {

// Whether `text` begins with `prefix`, and if so drops it from `text`.
bool consume_prefix(std::string_view& text, std::string_view prefix);

}  // namespace nv
