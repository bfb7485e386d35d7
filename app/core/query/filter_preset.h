#pragma once
// The eight rows of the file-type filter, by index. The label is a catalog key
// shown through tr(); the query text is parsed and joined to the user's query
// (compile_query, query_compile.h). The index travels in search requests and
// history entries; an index above 7 means "All files".

#include <array>
#include <cstdint>
#include <string_view>

#include "core/base/translate.h"

namespace nv {

struct FilterPreset {
  std::string_view label;
  std::string_view query;  // empty for "All files"
};

inline constexpr std::array<FilterPreset, 8> kFilterPresets{{
    {tr_key("All files"), ""},
    {tr_key("Audio"), "audio:"},
    {tr_key("Compressed"), "zip:"},
    {tr_key("Document"), "doc:"},
    {tr_key("Executable"), "exe:"},
    {tr_key("Folders"), "folder:"},
    {tr_key("Picture"), "pic:"},
    {tr_key("Video"), "video:"},
}};

// The query text of a filter index; empty for 0 and for any index above 7.
inline std::string_view filter_preset_query(std::uint64_t index) {
  return index < kFilterPresets.size() ? kFilterPresets[index].query : std::string_view();
}

}  // namespace nv
