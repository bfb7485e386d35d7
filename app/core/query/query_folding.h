#pragma once
// Arabic letter folding: six letter variants are made equal to their base
// letters on both sides of a comparison, so that a search for one finds the
// others: alef with madda above (U+0622), alef with hamza above (U+0623) or
// below (U+0625) and alef wasla (U+0671) become alef (U+0627); teh marbuta
// (U+0629) becomes heh (U+0647); alef maksura (U+0649) becomes yeh (U+064A).
// Every letter involved is two bytes in UTF-8, so folding keeps byte lengths.
//
// Pure; any thread.

#include <string>
#include <string_view>

#include "core/query/query_node.h"

namespace nv {

// `text` itself when none of the six letters occurs (no copy: matching folds the
// text of every candidate); otherwise the folded text, written to `storage`,
// which the returned view then points into.
std::string_view fold_arabic_letters(std::string_view text, std::string& storage);

// The folded form of one character (the character itself for all but six).
char32_t fold_arabic_char(char32_t c);

// Whether the character is one of the three letters folding produces.
bool is_arabic_fold_target(char32_t c);

// Folds the text of every Substring, Parent, StartsWith and EndsWith term and
// the pattern of every Wildcard term of the tree, and sets their folded byte.
// Other kinds stay unfolded.
void fold_query_terms(QueryNode& node);

}  // namespace nv
