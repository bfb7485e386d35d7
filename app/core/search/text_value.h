#pragma once
// Values of the functions that compare texts: "parent:"/"infolder:",
// "startwith:" and "endwith:". Their values are taken as typed: not trimmed.
//
// Thread safety: pure functions.

#include <string>
#include <string_view>

namespace nv {

// The folder path of "parent:": lower-cased (full Unicode mapping, whatever
// the case switch says), trailing "/" removed while more than one character
// is left ("/home/user/" is "/home/user"; "/" stays "/"). An empty value
// stands for the root entries, which have no parent folder.
std::string normalize_parent_value(std::string_view value);

// `text` unchanged when case-sensitive, else lower-cased with the full Unicode
// mapping that the index uses for its lower-cased names.
std::string lower_unless_case(std::string_view text, bool case_sensitive);

}  // namespace nv
