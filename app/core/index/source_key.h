#pragma once
// The key under which a source is known to the check history and compared with
// index roots, so that "/data" and "/data/" are one source.
//
// Pure; callable from any thread.

#include <string>
#include <string_view>

namespace nv {

// The text with every trailing "/" removed; a text made only of "/" gives "/",
// the empty text gives the empty text.
std::string source_key(std::string_view source);

}  // namespace nv
