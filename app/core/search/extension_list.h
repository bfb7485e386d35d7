#pragma once
// Extension lists of the "ext:" function and the built-in lists of the type
// words ("audio:", "video:", "pic:", "doc:", "exe:", "zip:").
//
// Thread safety: pure functions over constant tables.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nv {

// Splits at every ";", trims white space from each piece, removes all leading
// "." characters, lower-cases it (full Unicode mapping) and drops pieces that
// end up empty. ".JPG; png" gives {"jpg", "png"}; an empty list matches no file.
std::vector<std::string> parse_extension_list(std::string_view text);

// The built-in ";"-separated list of a type word given without its ":"
// ("audio", ...; already lower-cased), or none when `word` is no type word.
std::optional<std::string_view> type_word_extensions(std::string_view word);

}  // namespace nv
