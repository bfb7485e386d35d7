#pragma once
// The value of "parent:" and "infolder:": a folder path compared with the
// lower-cased path of each entry's direct parent folder.
//
// Thread safety: pure function.

#include <string>
#include <string_view>

namespace nv {

// Lower-cased (full Unicode mapping, whatever the case switch says), trailing
// "/" removed while more than one character is left ("/home/user/" is
// "/home/user"; "/" stays "/"). Not trimmed. An empty value stands for the root
// entries, which have no parent folder.
std::string normalize_parent_value(std::string_view value);

}  // namespace nv
