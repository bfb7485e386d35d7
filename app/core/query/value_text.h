#pragma once
// Small text steps shared by the value parsers of the query functions.
//
// Thread safety: pure functions.

#include <string>
#include <string_view>

#include "core/base/paths.h"
#include "core/base/text.h"  // trim_white_space, shared with the settings texts

namespace nv {

// `text` with A-Z turned into a-z; every other byte unchanged.
std::string to_ascii_lower(std::string_view text);

// Whether `text` begins with `prefix`, and if so drops it from `text`.
bool consume_prefix(std::string_view& text, std::string_view prefix);

}  // namespace nv
