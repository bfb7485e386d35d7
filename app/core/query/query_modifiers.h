#pragma once
// Modifier prefixes: "case:", "ww:", "path:", "regex:", "wfn:", "file:",
// "folder:" and the rest. Each ends in ":" and none is the beginning of another,
// so at most one matches the start of a text. Seven of them ("ascii:",
// "diacritics:" ...) are recognised and stripped but change nothing.
//
// Pure functions; any thread.

#include <cstddef>
#include <string_view>

#include "core/query/query_node.h"

namespace nv {

// The length of the modifier prefix at the start of `text` (compared ignoring
// ASCII letter case), after applying it to `flags`; 0, with `flags` untouched,
// when the text starts with none. Files only and folders only are only ever
// raised, never cleared.
std::size_t apply_modifier_prefix(std::string_view text, TermFlags& flags);

}  // namespace nv
